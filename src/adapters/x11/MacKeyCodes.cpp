/*
 * Translates between stored positional key codes and X keys using one constant table. Each entry
 * pairs a positional code with a US-layout keysym and an evdev code. Both lookups scan the table
 * in order and return the first matching entry, or nothing when the key has no entry.
 */
#include "adapters/x11/MacKeyCodes.h"

namespace brimla {
namespace {

// The US ANSI block (letters, digits, punctuation, the common control keys), the ISO key beside
// the left Shift, function keys, the keypad (its Clear key is where PC keyboards have Num Lock)
// and the navigation block (Help is where PC keyboards have Insert).
constexpr MacKey keys[] = {
    {0, 'a', 30},       {1, 's', 31},       {2, 'd', 32},       {3, 'f', 33},       {4, 'h', 35},
    {5, 'g', 34},       {6, 'z', 44},       {7, 'x', 45},       {8, 'c', 46},       {9, 'v', 47},
    {10, '<', 86},      {11, 'b', 48},      {12, 'q', 16},      {13, 'w', 17},      {14, 'e', 18},
    {15, 'r', 19},      {16, 'y', 21},      {17, 't', 20},      {18, '1', 2},       {19, '2', 3},
    {20, '3', 4},       {21, '4', 5},       {22, '6', 7},       {23, '5', 6},       {24, '=', 13},
    {25, '9', 10},      {26, '7', 8},       {27, '-', 12},      {28, '8', 9},       {29, '0', 11},
    {30, ']', 27},      {31, 'o', 24},      {32, 'u', 22},      {33, '[', 26},      {34, 'i', 23},
    {35, 'p', 25},      {36, 0xff0d, 28},   {37, 'l', 38},      {38, 'j', 36},      {39, '\'', 40},
    {40, 'k', 37},      {41, ';', 39},      {42, '\\', 43},     {43, ',', 51},      {44, '/', 53},
    {45, 'n', 49},      {46, 'm', 50},      {47, '.', 52},      {48, 0xff09, 15},   {49, ' ', 57},
    {50, '`', 41},      {51, 0xff08, 14},   {53, 0xff1b, 1},    {64, 0xffce, 187},  {65, 0xffae, 83},
    {67, 0xffaa, 55},   {69, 0xffab, 78},   {71, 0xff7f, 69},   {75, 0xffaf, 98},   {76, 0xff8d, 96},
    {78, 0xffad, 74},   {79, 0xffcf, 188},  {80, 0xffd0, 189},  {81, 0xffbd, 117},  {82, 0xffb0, 82},
    {83, 0xffb1, 79},   {84, 0xffb2, 80},   {85, 0xffb3, 81},   {86, 0xffb4, 75},   {87, 0xffb5, 76},
    {88, 0xffb6, 77},   {89, 0xffb7, 71},   {90, 0xffd1, 190},  {91, 0xffb8, 72},   {92, 0xffb9, 73},
    {96, 0xffc2, 63},   {97, 0xffc3, 64},   {98, 0xffc4, 65},   {99, 0xffc0, 61},   {100, 0xffc5, 66},
    {101, 0xffc6, 67},  {103, 0xffc8, 87},  {105, 0xffca, 183}, {106, 0xffcd, 186}, {107, 0xffcb, 184},
    {109, 0xffc7, 68},  {111, 0xffc9, 88},  {113, 0xffcc, 185}, {114, 0xff63, 110}, {115, 0xff50, 102},
    {116, 0xff55, 104}, {117, 0xffff, 111}, {118, 0xffc1, 62},  {119, 0xff57, 107}, {120, 0xffbf, 60},
    {121, 0xff56, 109}, {122, 0xffbe, 59},  {123, 0xff51, 105}, {124, 0xff53, 106}, {125, 0xff54, 108},
    {126, 0xff52, 103}, {93, 0xa5, 124},    {94, '_', 89},      {95, 0xffac, 95},
};

} // namespace

// A linear scan of the table; a code with no entry, such as a modifier's, gives nullopt.
std::optional<MacKey> macKeyFromCode(int macKeyCode)
{
    for (const MacKey& key : keys) {
        // Positional codes are unique within the table, so the first match is the only one.
        if (key.macKeyCode == macKeyCode)
            return key;
    }
    return std::nullopt;
}

// X key codes below 9 never match, since the smallest evdev code in the table is 1, the Escape
// entry.
std::optional<MacKey> macKeyFromXKeycode(std::uint32_t xKeycode)
{
    for (const MacKey& key : keys) {
        // X adds 8 to each evdev code, so X key code 46 matches the entry with evdev code 38,
        // which is positional code 37 ('l'). The sum is made unsigned to compare with xKeycode.
        if (static_cast<std::uint32_t>(key.evdevCode + 8) == xKeycode)
            return key;
    }
    return std::nullopt;
}

} // namespace brimla
