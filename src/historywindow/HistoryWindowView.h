#pragma once

#include "base/UUID.h"
#include "history/ClipboardItem.h"
#include "picker/PickerTypes.h"
#include "picker/PickerView.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

// What the window shows around the list, fixed while it is open.
struct HistoryWindowChrome {
    std::string shortcutsLine; // "⌥⌘V quick picker · ⌥⌘O capture text (OCR)"
    std::string captureHelp;   // the capture button's help text
    std::vector<PickerChipContent> formatChips;
    std::vector<PickerChipContent> aiChips;
};

// The history window on the desktop, told what to show by MenuBarView. Main thread only.
class HistoryWindowView {
public:
    virtual ~HistoryWindowView() = default;

    virtual void setChrome(const HistoryWindowChrome& chrome) = 0;

    // The visible list, newest first, and how many items the history holds in all (the footer's
    // count). An empty list with an empty search is "No clipboard history"; with a search, "No
    // matches for …".
    virtual void showItems(const std::vector<ClipboardItem>& visible, std::size_t totalCount) = 0;
    // The next page of a long search result, below those shown.
    virtual void appendItems(const std::vector<ClipboardItem>& more) = 0;
    virtual void setSearchText(const std::string& search) = 0;
    virtual void setHighlighted(const std::optional<UUID>& id) = 0;
    virtual void setChipEnabled(PickerChip chip, bool enabled) = 0;
    virtual void setClearConfirmationShown(bool shown) = 0;
    // Takes the window off screen; with `hideApplication` the window that was in front before it
    // gets the focus back.
    virtual void close(bool hideApplication) = 0;
};

} // namespace brimla
