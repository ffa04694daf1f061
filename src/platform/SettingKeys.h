#pragma once

#include <cstdint>
#include <string_view>

namespace brimla {

class UserSettings;

// Every key of the user's settings, with the type of its value and the value that applies while
// none is stored. The keys and defaults are what settings files already hold and what the two
// programs promise: never rename a key or change a default here.

struct IntegerSetting {
    std::string_view key;
    std::int64_t defaultValue;
};

struct TextSetting {
    std::string_view key;
    std::string_view defaultValue;
};

// A value that mirrors state kept elsewhere, so it has no default of its own.
struct BooleanMirrorSetting {
    std::string_view key;
};

// A shortcut, stored as ShortcutStore's document: a positional key code and modifier_flag bits.
struct ShortcutSetting {
    std::string_view key;
    int defaultKeyCode;
    std::uint32_t defaultModifiers;
};

namespace setting {

// The number of records kept; 0 or less keeps them all.
inline constexpr IntegerSetting maxHistoryItems{"maxHistoryItems", 500};
// Whether the application starts at login, as the login item last said.
inline constexpr BooleanMirrorSetting launchAtLogin{"launchAtLogin"};

// ⌥⌘V, ⌥⌘O, ⌥⌘A: Ctrl+Alt+V, Ctrl+Alt+O, Ctrl+Alt+A on the keyboard. They keep Linux's own keys
// free: Ctrl+Shift+V is the terminals' paste key (and the chord this application posts to
// terminals), Ctrl+Alt+T opens a terminal.
inline constexpr ShortcutSetting pickerShortcut{"shortcut_picker", 9, 0x180000};
inline constexpr ShortcutSetting ocrShortcut{"shortcut_ocr", 31, 0x180000};
inline constexpr ShortcutSetting selectionShortcut{"shortcut_selection", 0, 0x180000};

// The provider's raw value.
inline constexpr TextSetting aiProvider{"aiProvider", "anthropic"};
// Each provider's model id; Anthropic's key is older than the other providers.
inline constexpr TextSetting anthropicModel{"translationModel", "claude-haiku-4-5"};
inline constexpr TextSetting openaiModel{"openaiModel", "gpt-5.6-luna"};
inline constexpr TextSetting geminiModel{"geminiModel", "gemini-3.5-flash-lite"};
// Language names, as the translation prompt names them.
inline constexpr TextSetting translationTargetLanguage{"translationTargetLanguage", "English"};
inline constexpr TextSetting translationSecondaryLanguage{"translationSecondaryLanguage", "Norwegian Bokmål"};
// "auto", "tesseract" or "apple".
inline constexpr TextSetting ocrEngine{"ocrEngine", "auto"};

} // namespace setting

// Registers the default of every integer and text setting, so that whoever reads the settings (the
// application, the command-line tool, a test) sees the same values. A shortcut's default is applied
// by ShortcutStore, which alone knows its stored form.
void registerSettingDefaults(UserSettings& settings);

} // namespace brimla
