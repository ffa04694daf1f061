/*
 * Builds the text shown for a shortcut: modifier glyphs in one fixed order, then a key name. The
 * name comes from the keyboard layout when it yields a single printable character, else from a
 * fixed table keyed by positional key code, else from the code itself. The table is looked up by
 * binary search, so its order by key code is checked at compile time.
 */
#include "shortcuts/StoredShortcut.h"

#include "base/Text.h"
#include "platform/KeyEvents.h"
#include "platform/KeyboardLayout.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unicode/uchar.h>

namespace brimla {
namespace {

// One table entry: a positional key code and the name shown for it.
struct FallbackName {
    int keyCode;
    std::string_view name;
};

// Sorted by key code; codes without an entry (10, 52, 54–63, ...) are modifier, locale-specific
// or unassigned keys.
constexpr std::array<FallbackName, 100> fallbackNames{{
    {0, "A"},        {1, "S"},        {2, "D"},         {3, "F"},        {4, "H"},         {5, "G"},
    {6, "Z"},        {7, "X"},        {8, "C"},         {9, "V"},        {11, "B"},        {12, "Q"},
    {13, "W"},       {14, "E"},       {15, "R"},        {16, "Y"},       {17, "T"},        {18, "1"},
    {19, "2"},       {20, "3"},       {21, "4"},        {22, "6"},       {23, "5"},        {24, "="},
    {25, "9"},       {26, "7"},       {27, "-"},        {28, "8"},       {29, "0"},        {30, "]"},
    {31, "O"},       {32, "U"},       {33, "["},        {34, "I"},       {35, "P"},        {36, "\u21A9"},
    {37, "L"},       {38, "J"},       {39, "'"},        {40, "K"},       {41, ";"},        {42, "\\"},
    {43, ","},       {44, "/"},       {45, "N"},        {46, "M"},       {47, "."},        {48, "\u21E5"},
    {49, "Space"},   {50, "`"},       {51, "\u232B"},   {53, "\u238B"},  {64, "F17"},      {65, "Num."},
    {67, "Num*"},    {69, "Num+"},    {71, "NumClear"}, {75, "Num/"},    {76, "NumEnter"}, {78, "Num-"},
    {79, "F18"},     {80, "F19"},     {81, "Num="},     {82, "Num0"},    {83, "Num1"},     {84, "Num2"},
    {85, "Num3"},    {86, "Num4"},    {87, "Num5"},     {88, "Num6"},    {89, "Num7"},     {90, "F20"},
    {91, "Num8"},    {92, "Num9"},    {96, "F5"},       {97, "F6"},      {98, "F7"},       {99, "F3"},
    {100, "F8"},     {101, "F9"},     {103, "F11"},     {105, "F13"},    {106, "F16"},     {107, "F14"},
    {109, "F10"},    {111, "F12"},    {113, "F15"},     {114, "Help"},   {115, "Home"},    {116, "PgUp"},
    {117, "\u2326"}, {118, "F4"},     {119, "End"},     {120, "F2"},     {121, "PgDn"},    {122, "F1"},
    {123, "\u2190"}, {124, "\u2192"}, {125, "\u2193"},  {126, "\u2191"},
}};

// lower_bound in fallbackKeyName needs this order; an entry added out of place stops the build.
static_assert(std::is_sorted(fallbackNames.begin(), fallbackNames.end(),
                             [](const FallbackName& a, const FallbackName& b) {
                                 return a.keyCode < b.keyCode;
                             }));

// ICU general category Cc or Unicode white space; such a character would show as nothing visible.
bool isControlOrWhitespace(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR || u_isUWhiteSpace(static_cast<UChar32>(c));
}

} // namespace

std::optional<std::string> fallbackKeyName(int keyCode)
{
    // lower_bound finds the first entry whose code is not less than keyCode; for 10 that is {11,
    // "B"}, which fails the equality check, so 10 has no name.
    const auto found =
        std::lower_bound(fallbackNames.begin(), fallbackNames.end(), keyCode,
                         [](const FallbackName& entry, int code) { return entry.keyCode < code; });
    if (found == fallbackNames.end() || found->keyCode != keyCode)
        return std::nullopt;
    return std::string(found->name);
}

std::optional<std::string> layoutKeyName(int keyCode, const KeyboardLayout& layout)
{
    const std::optional<std::string> produced = layout.characterForKey(keyCode);
    // An empty result counts as no character, like none at all.
    if (!produced || produced->empty())
        return std::nullopt;
    // Upper-cased so a letter key reads like the table's names, "a" becoming "A".
    std::string name = text::toUpper(*produced);
    // Counted in graphemes, not bytes, so "É" (two bytes in UTF-8) or a letter with a combining
    // mark passes, while two characters do not.
    if (text::graphemeCount(name) != 1)
        return std::nullopt;
    // Every scalar is checked, not only the first, so a grapheme holding any control or
    // white-space scalar is rejected.
    std::size_t offset = 0;
    while (offset < name.size()) {
        if (isControlOrWhitespace(text::nextScalar(name, offset)))
            return std::nullopt;
    }
    return name;
}

std::string keyName(int keyCode, const KeyboardLayout& layout)
{
    // Precedence is layout, then table, then the code: key 10 with no layout character gives
    // "Key10".
    if (auto name = layoutKeyName(keyCode, layout))
        return *name;
    if (auto name = fallbackKeyName(keyCode))
        return *name;
    return "Key" + std::to_string(keyCode);
}

std::string displayString(const StoredShortcut& shortcut, const KeyboardLayout& layout)
{
    // A negative key code.
    if (!shortcut.isSet())
        return "Not set";
    std::string result;
    // Always this order, whatever order the keys were pressed in.
    if (shortcut.modifiers & modifier_flag::control)
        result += "\u2303";
    if (shortcut.modifiers & modifier_flag::option)
        result += "\u2325";
    if (shortcut.modifiers & modifier_flag::shift)
        result += "\u21E7";
    if (shortcut.modifiers & modifier_flag::command)
        result += "\u2318";
    // control|shift on a key the layout maps to "v" gives "⌃⇧V".
    return result + keyName(shortcut.keyCode, layout);
}

} // namespace brimla
