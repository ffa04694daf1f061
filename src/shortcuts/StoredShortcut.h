#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brimla {

class KeyboardLayout;

// A keyboard shortcut as the user stored it: a positional key code and modifier_flag bits
// (KeyEvents.h). A negative key code means no shortcut is set.
struct StoredShortcut {
    int keyCode = -1;
    std::uint32_t modifiers = 0;

    static constexpr StoredShortcut unset() { return {}; }
    bool isSet() const { return keyCode >= 0; }
    friend bool operator==(const StoredShortcut&, const StoredShortcut&) = default;
};

// "Not set", or the glyphs of the modifiers in the order ⌃⌥⇧⌘ followed by the key's name, with no
// separators ("⇧⌘V").
std::string displayString(const StoredShortcut& shortcut, const KeyboardLayout& layout);

// The key's name on the current layout, else its name in the fixed table, else "Key" + the code.
std::string keyName(int keyCode, const KeyboardLayout& layout);

// The single printable character, upper-cased, that the layout produces for the key alone; none
// for a key that produces nothing, several characters, a control character or white space.
std::optional<std::string> layoutKeyName(int keyCode, const KeyboardLayout& layout);

// The fixed name of a key for when the layout gives none (↩ for Return, F5, Num0, ...).
std::optional<std::string> fallbackKeyName(int keyCode);

} // namespace brimla
