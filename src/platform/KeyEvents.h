#pragma once

#include "base/Result.h"

#include <cstdint>

namespace brimla {

// Modifier bits and key codes keep the stored, positional values the shortcuts use.
namespace modifier_flag {
inline constexpr std::uint32_t shift = 0x20000;
inline constexpr std::uint32_t control = 0x40000;
inline constexpr std::uint32_t option = 0x80000;
inline constexpr std::uint32_t command = 0x100000;
} // namespace modifier_flag

// The keys the application itself reads or posts, by position (a US layout names them).
namespace key_code {
inline constexpr int c = 8;
inline constexpr int v = 9;
inline constexpr int r = 15;
inline constexpr int t = 17;
inline constexpr int returnKey = 36;
inline constexpr int l = 37;
inline constexpr int j = 38;
inline constexpr int m = 46;
inline constexpr int deleteKey = 51; // the backspace key
inline constexpr int escape = 53;
inline constexpr int downArrow = 125;
inline constexpr int upArrow = 126;
// The digits 1 to 9 of the main row, in that order.
inline constexpr int digits[9] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
} // namespace key_code

struct KeyChord {
    int keyCode = 0;
    std::uint32_t modifiers = 0;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// Synthetic key events into the application in front. Called on the main thread only.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;

    // A key-down then a key-up of one key with the given modifiers, delivered to the frontmost
    // application.
    virtual Status postChord(const KeyChord& chord) = 0;
};

} // namespace brimla
