#pragma once

#include "base/Result.h"
#include "platform/SettingKeys.h"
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
    // The shortcut stored under the setting's key, else the setting's default.
    static StoredShortcut load(const UserSettings& settings, const ShortcutSetting& setting);
    // Stores the shortcut under the key; fails when the settings could not be written.
    static Status save(UserSettings& settings, const StoredShortcut& shortcut, std::string_view key);
};

// The shortcut that applies to a setting until the user records another.
constexpr StoredShortcut defaultShortcut(const ShortcutSetting& setting)
{
    return {setting.defaultKeyCode, setting.defaultModifiers};
}

} // namespace brimla
