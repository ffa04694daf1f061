#pragma once

#include "base/Result.h"
#include "shortcuts/StoredShortcut.h"

#include <string_view>

namespace brimla {

class UserSettings;

// Shortcuts kept in the user settings, each a small JSON document {"keyCode": 9, "modifiers":
// 1572864} stored as a data value under its key.
class ShortcutStore final {
public:
    // The shortcut stored under the key; the default when nothing is stored or the bytes are not
    // that document (not JSON, a member missing or of the wrong type). Nothing is written back.
    static StoredShortcut load(const UserSettings& settings, std::string_view key, StoredShortcut fallback);
    // Stores the shortcut under the key; fails when the settings could not be written.
    static Status save(UserSettings& settings, const StoredShortcut& shortcut, std::string_view key);
};

// The settings keys, and the shortcuts that apply until the user records others. The defaults
// keep Linux's own keys free: Ctrl+Shift+V is the terminals' paste key (and the chord this
// application posts to terminals), Ctrl+Alt+T opens a terminal.
namespace shortcut_key {
inline constexpr std::string_view ocr = "shortcut_ocr";
inline constexpr std::string_view picker = "shortcut_picker";
inline constexpr std::string_view selection = "shortcut_selection";
} // namespace shortcut_key

namespace default_shortcut {
// ⌥⌘O, ⌥⌘V, ⌥⌘A: Ctrl+Alt+O, Ctrl+Alt+V, Ctrl+Alt+A on the keyboard.
inline constexpr StoredShortcut ocr{31, 0x180000};
inline constexpr StoredShortcut picker{9, 0x180000};
inline constexpr StoredShortcut selection{0, 0x180000};
} // namespace default_shortcut

} // namespace brimla
