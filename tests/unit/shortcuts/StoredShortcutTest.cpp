/*
 * Checks how a StoredShortcut becomes display text, how key names come from a keyboard layout or a
 * fixed fallback table, and how ShortcutStore reads and writes a shortcut as a JSON document in
 * user settings. displayString writes the held modifiers as glyphs in the order ⌃⌥⇧⌘ and then the
 * key's name. keyName tries layoutKeyName first, then fallbackKeyName, then "Key" plus the code.
 * Loading returns the caller's default for a stored value that is missing or malformed, and it
 * never writes to settings.
 */
#include "shortcuts/StoredShortcut.h"

#include "adapters/fake/FakeKeyboardLayout.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "shortcuts/ShortcutStore.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

// What a US layout produces for the keys the cases use.
FakeKeyboardLayout usLayout()
{
    // Only these codes produce text. Any other code yields no layout name and falls through to the
    // table.
    FakeKeyboardLayout layout;
    layout.produced = {{0, "a"},   {9, "v"},   {17, "t"},    {40, "k"},     {33, "["}, {49, " "},
                       {36, "\r"}, {48, "\t"}, {53, "\x1b"}, {117, "\x7f"}, {30, "]"}, {42, "\\"}};
    return layout;
}

struct DisplayCase {
    const char* what;
    StoredShortcut shortcut;
    std::string expected;
};

TEST(StoredShortcutTest, DisplayStrings)
{
    const FakeKeyboardLayout layout = usLayout();
    // A negative keyCode means unset, whatever the modifiers. A layout character that is blank or
    // a control character is not used as a name, so the table's name or glyph stands in: 49 gives
    // Space, 36 gives ↩ and 117 gives ⌦.
    const DisplayCase cases[] = {
        {"unset", StoredShortcut::unset(), "Not set"},
        {"unset whatever the modifiers", {-1, 0x1E0000}, "Not set"},
        {"any negative code is unset", {-7, 0x100000}, "Not set"},
        {"shift + command + V", {9, 0x120000}, "\u21E7\u2318V"},
        {"option + command + T", {17, 0x180000}, "\u2325\u2318T"},
        {"all four, always ⌃⌥⇧⌘", {40, 0x1E0000}, "\u2303\u2325\u21E7\u2318K"},
        {"control alone", {0, 0x40000}, "\u2303A"},
        {"other bits show nothing", {9, 0x100000 | 0x10000 | 0x800000}, "\u2318V"},
        {"no modifiers", {33, 0}, "["},
        {"space is blank in the layout: the table's name", {49, 0x100000}, "\u2318Space"},
        {"return is a control character in the layout", {36, 0x100000}, "\u2318\u21A9"},
        {"tab", {48, 0}, "\u21E5"},
        {"escape", {53, 0}, "\u238B"},
        {"forward delete (DEL)", {117, 0}, "\u2326"},
        {"a key the layout leaves out: the table", {122, 0x100000}, "\u2318F1"},
        {"unlisted and nothing from the layout", {10, 0x100000}, "\u2318Key10"},
        {"a code past the table", {200, 0}, "Key200"},
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(displayString(c.shortcut, layout), c.expected) << c.what;
}

TEST(StoredShortcutTest, LayoutKeyNamesFollowTheLayoutAndRefuseWhatIsNoName)
{
    FakeKeyboardLayout layout;
    // Each entry checks one rule of layoutKeyName. The character is upper-cased and exactly one
    // user-perceived character is accepted. White space, control characters, empty text, several
    // characters, and a letter whose upper case becomes two letters are refused.
    layout.produced = {
        {33, "\u00E5"}, // å on a Norwegian layout: upper-cased
        {16, "z"},      // Y's position on a German layout
        {30, "\u00A8"}, // a dead diaeresis gives its accent
        {1, "\u00DF"},  // ß upper-cases to two letters: no name
        {2, "ab"},      // two characters
        {3, ""},        // nothing
        {4, "e\u0301"}, // one user-perceived character of two scalars
        {5, "\u00A0"},  // no-break space is white space
        {6, "\x01"},    // control character
    };
    EXPECT_EQ(layoutKeyName(33, layout), "\u00C5");
    EXPECT_EQ(layoutKeyName(16, layout), "Z");
    EXPECT_EQ(layoutKeyName(30, layout), "\u00A8");
    // e plus a combining accent counts as one character, so it is accepted and upper-cased.
    EXPECT_EQ(layoutKeyName(4, layout), "E\u0301");
    // Code 7 has no entry at all in this layout.
    for (int refused : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(layoutKeyName(refused, layout), std::nullopt) << refused;
    // keyName falls back to the table, then to "Key" + code.
    EXPECT_EQ(keyName(1, layout), "S");
    EXPECT_EQ(keyName(6, layout), "Z");
    EXPECT_EQ(keyName(52, layout), "Key52");
}

TEST(StoredShortcutTest, TheFallbackTableHasItsHundredEntriesAndNoOthers)
{
    // Counts every code from -2 to 255 that has a table name, so any added or lost entry in that
    // range changes the total of 100.
    int named = 0;
    for (int code = -2; code < 256; ++code)
        named += fallbackKeyName(code).has_value();
    EXPECT_EQ(named, 100);
    const std::pair<int, const char*> samples[] = {
        {42, "\\"},   {50, "`"},    {51, "\u232B"}, {65, "Num."},  {71, "NumClear"}, {76, "NumEnter"},
        {92, "Num9"}, {106, "F16"}, {114, "Help"},  {116, "PgUp"}, {121, "PgDn"},    {126, "\u2191"}};
    for (const auto& [code, name] : samples)
        EXPECT_EQ(fallbackKeyName(code), name) << code;
    // Gaps inside the table's range that must stay unnamed.
    for (int unlisted : {10, 52, 54, 63, 66, 68, 70, 72, 74, 77, 93, 95, 102, 104, 108, 110, 112, 127})
        EXPECT_EQ(fallbackKeyName(unlisted), std::nullopt) << unlisted;
}

struct LoadCase {
    const char* what;
    std::optional<SettingValue> stored;
    StoredShortcut expected;
};

TEST(ShortcutStoreTest, LoadsTheStoredDocumentOrFallsBackToTheDefault)
{
    // Returned for every stored value that cannot be read as a shortcut.
    const StoredShortcut fallback{17, 0x180000};
    const auto data = [](const char* json) -> SettingValue { return bytesFromString(json); };
    // Modifiers are stored as decimal integers of the same flags StoredShortcut holds: 1179648 is
    // 0x120000 and 1572864 is 0x180000.
    const LoadCase cases[] = {
        {"nothing stored", std::nullopt, fallback},
        {"the picker's old default", data(R"({"keyCode":9,"modifiers":1179648})"), {9, 0x120000}},
        {"members in any order, others ignored",
         data(R"({"modifiers":1572864,"x":1,"keyCode":31})"),
         {31, 0x180000}},
        {"unset", data(R"({"keyCode":-1,"modifiers":0})"), StoredShortcut::unset()},
        {"not JSON", data("keyCode=9"), fallback},
        {"truncated JSON", data(R"({"keyCode":9,"modif)"), fallback},
        {"keyCode missing", data(R"({"modifiers":1179648})"), fallback},
        {"modifiers missing", data(R"({"keyCode":9})"), fallback},
        {"a string for a number", data(R"({"keyCode":"9","modifiers":0})"), fallback},
        {"a fraction", data(R"({"keyCode":9.5,"modifiers":0})"), fallback},
        {"negative modifiers", data(R"({"keyCode":9,"modifiers":-1})"), fallback},
        {"an array", data("[9,1179648]"), fallback},
        {"not a data value", SettingValue{std::string(R"({"keyCode":9,"modifiers":0})")}, fallback},
    };
    for (const LoadCase& c : cases) {
        // A fresh store for each case, so one case's value cannot leak into the next.
        MemoryUserSettings settings;
        if (c.stored)
            settings.setValue("shortcut_ocr", *c.stored);
        // The value must be data bytes holding a JSON object with an integer keyCode and a
        // non-negative integer modifiers. A keyCode of -1 is accepted and reads as unset.
        EXPECT_EQ(ShortcutStore::load(settings, "shortcut_ocr", fallback), c.expected) << c.what;
        // Nothing is written back.
        EXPECT_EQ(settings.value("shortcut_ocr"), c.stored) << c.what;
    }
}

TEST(ShortcutStoreTest, SavesTheDocumentAsDataThatLoadsBack)
{
    MemoryUserSettings settings;
    ASSERT_TRUE(ShortcutStore::save(settings, {9, 0x120000}, setting::pickerShortcut.key));
    // The saved bytes are compact JSON with keyCode before modifiers, and modifiers in decimal.
    EXPECT_EQ(settings.data(setting::pickerShortcut.key),
              bytesFromString(R"({"keyCode":9,"modifiers":1179648})"));
    // This load overload takes the setting itself rather than a key and a default.
    EXPECT_EQ(ShortcutStore::load(settings, setting::pickerShortcut), (StoredShortcut{9, 0x120000}));

    ASSERT_TRUE(ShortcutStore::save(settings, StoredShortcut::unset(), setting::pickerShortcut.key));
    EXPECT_EQ(ShortcutStore::load(settings, setting::pickerShortcut), StoredShortcut::unset());
}

TEST(ShortcutStoreTest, LinuxDefaultsDisplayAsTheirGlyphs)
{
    // A default-constructed layout gives no characters, so each name comes from the fallback
    // table.
    const FakeKeyboardLayout layout; // the table's names
    EXPECT_EQ(displayString(defaultShortcut(setting::pickerShortcut), layout), "\u2325\u2318V");
    EXPECT_EQ(displayString(defaultShortcut(setting::ocrShortcut), layout), "\u2325\u2318O");
    EXPECT_EQ(displayString(defaultShortcut(setting::selectionShortcut), layout), "\u2325\u2318A");
}

} // namespace
} // namespace brimla
