/*
 * Maps a positional key code to its table entry by a linear search of 51 entries, returning the
 * first match. Codes 0 to 50 are listed except 10, and 53; any other code, including
 * key_code::deleteKey (51), gives none.
 */
#include "platform/linux/desktop/MacKeyCodes.h"

#include <array>

namespace brimla {
namespace {

// The US ANSI block: letters, digits, punctuation and the common control keys.
constexpr std::array<MacKey, 51> keys{{
    {0, 'a', 30},  {1, 's', 31},  {2, 'd', 32},    {3, 'f', 33},  {4, 'h', 35},  {5, 'g', 34},
    {6, 'z', 44},  {7, 'x', 45},  {8, 'c', 46},    {9, 'v', 47},  {11, 'b', 48}, {12, 'q', 16},
    {13, 'w', 17}, {14, 'e', 18}, {15, 'r', 19},   {16, 'y', 21}, {17, 't', 20}, {18, '1', 2},
    {19, '2', 3},  {20, '3', 4},  {21, '4', 5},    {22, '6', 7},  {23, '5', 6},  {24, '=', 13},
    {25, '9', 10}, {26, '7', 8},  {27, '-', 12},   {28, '8', 9},  {29, '0', 11}, {30, ']', 27},
    {31, 'o', 24}, {32, 'u', 22}, {33, '[', 26},   {34, 'i', 23}, {35, 'p', 25}, {36, 0xff0d, 28},
    {37, 'l', 38}, {38, 'j', 36}, {39, '\'', 40},  {40, 'k', 37}, {41, ';', 39}, {42, '\\', 43},
    {43, ',', 51}, {44, '/', 53}, {45, 'n', 49},   {46, 'm', 50}, {47, '.', 52}, {48, 0xff09, 15},
    {49, ' ', 57}, {50, '`', 41}, {53, 0xff1b, 1},
}};

} // namespace

std::optional<MacKey> macKeyFromCode(int macKeyCode)
{
    // The table's codes are unique, so the first match is the only one.
    for (const MacKey& key : keys) {
        if (key.macKeyCode == macKeyCode)
            return key;
    }
    return std::nullopt;
}

} // namespace brimla
