#pragma once

#include "convert/ConvertFlow.h"

#include <cstddef>
#include <string>

namespace brimla {

// What an action applies to: a listed history item, or the live clipboard (which has no row).
struct PickerTarget {
    enum class Kind { clipboard, item };
    Kind kind = Kind::clipboard;
    std::size_t index = 0; // only for items

    static PickerTarget clipboard() { return {}; }
    static PickerTarget item(std::size_t index) { return {Kind::item, index}; }
    bool isClipboard() const { return kind == Kind::clipboard; }
    // "clipboard" or "item(3)", as the timing log names it.
    std::string description() const
    {
        return isClipboard() ? "clipboard" : "item(" + std::to_string(index) + ")";
    }

    friend bool operator==(const PickerTarget&, const PickerTarget&) = default;
    friend auto operator<=>(const PickerTarget&, const PickerTarget&) = default;
};

// The nine chips, in the order they are laid out.
enum class PickerChip {
    paste,
    plain,
    rich,
    markdown,
    json,
    translatePrimary,
    translateSecondary,
    aiMarkdown,
    aiJSON
};
inline constexpr PickerChip allPickerChips[] = {
    PickerChip::paste,
    PickerChip::plain,
    PickerChip::rich,
    PickerChip::markdown,
    PickerChip::json,
    PickerChip::translatePrimary,
    PickerChip::translateSecondary,
    PickerChip::aiMarkdown,
    PickerChip::aiJSON,
};

// A resolved action, always with its target.
struct PickerSelection {
    enum class Action { paste, plain, rich, translate, convert };
    Action action = Action::paste;
    PickerTarget target;
    bool secondary = false;                                     // translate: into the second language
    ConvertFlow::Format format = ConvertFlow::Format::markdown; // convert
    bool ai = false;                                            // convert: by the AI rather than locally

    static PickerSelection paste(PickerTarget t) { return {Action::paste, t}; }
    static PickerSelection plain(PickerTarget t) { return {Action::plain, t}; }
    static PickerSelection rich(PickerTarget t) { return {Action::rich, t}; }
    static PickerSelection translate(PickerTarget t, bool secondary)
    {
        return {Action::translate, t, secondary};
    }
    static PickerSelection convert(ConvertFlow::Format format, bool ai, PickerTarget t)
    {
        return {Action::convert, t, false, format, ai};
    }
    friend bool operator==(const PickerSelection&, const PickerSelection&) = default;
};

} // namespace brimla
