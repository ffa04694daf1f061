#pragma once

#include "base/Bytes.h"
#include "overlay/Geometry.h"
#include "picker/PickerLayout.h"
#include "picker/PickerTypes.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

// One history row as the panel draws it.
struct PickerRowContent {
    std::string badge; // "1" … "9"
    std::string title;
    bool isImage = false;
    std::optional<std::string> tag; // "rich" for items with RTF or HTML
    // For image rows: a key that names this image for as long as it exists (the item's id), and
    // the encoded bytes, read only when no thumbnail of that key is at hand.
    std::string thumbnailKey;
    std::function<std::optional<Bytes>()> imageBytes;
};

struct PickerChipContent {
    PickerChip chip = PickerChip::paste;
    std::string keycap;
    std::string label;
    bool aiGroup = false;
};

// Everything the panel shows, laid out by the controller's constants.
struct PickerContent {
    double width = picker_layout::panelWidth;
    double height = 0;
    std::vector<PickerRowContent> rows; // empty: "No clipboard history yet"
    std::vector<PickerChipContent> formatChips;
    std::vector<PickerChipContent> aiChips;
};

// What the panel reports back; the controller implements it.
class PickerEvents {
public:
    virtual ~PickerEvents() = default;
    // A key pressed while the panel has the keyboard, as a virtual key code with its Option and
    // Shift flags (Command and Control are not looked at). True when the key was used.
    virtual bool handleKey(int keyCode, bool optionDown, bool shiftDown) = 0;
    virtual void rowHovered(std::size_t index) = 0;
    virtual void rowClicked(std::size_t index) = 0;
    virtual void chipClicked(PickerChip chip) = 0;
    // A click landed outside the panel, or it lost the keyboard to another window.
    virtual void clickedElsewhere() = 0;
};

// The panel on the desktop (the Qt one is ui/PickerPanel). Main thread only.
class PickerView {
public:
    virtual ~PickerView() = default;

    virtual std::vector<picker_layout::PickerScreen> screens() = 0;
    virtual Point pointerLocation() = 0;
    // Builds the panel, puts its top-left corner at `origin`, shows it above other windows and
    // takes the keyboard; events go to `events` until close().
    virtual void present(const PickerContent& content, Point origin, PickerEvents& events) = 0;
    virtual void setHighlightedRow(std::optional<std::size_t> index) = 0;
    virtual void setChipEnabled(PickerChip chip, bool enabled) = 0;
    virtual void setDetail(const std::string& detail) = 0;
    // Takes the panel off screen and forgets it; nothing when none is shown.
    virtual void close() = 0;
};

} // namespace brimla
