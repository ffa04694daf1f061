#pragma once

#include <cstdint>
#include <optional>

namespace brimla {

// Stored shortcuts and synthetic chords name keys by their position on the keyboard, in the key
// codes of the original platform (0 = the key left of S, 9 = V, 53 = Escape...). These map them
// to X keysyms (what the key means on a US layout) and to evdev codes (where it is; the X key code
// is the evdev code + 8). Modifier keys have no entry: they are never a shortcut's key.
struct MacKey {
    int macKeyCode;
    std::uint32_t keysym;
    int evdevCode;
};

std::optional<MacKey> macKeyFromCode(int macKeyCode);
// The key at this X key code, if it has a positional code.
std::optional<MacKey> macKeyFromXKeycode(std::uint32_t xKeycode);

} // namespace brimla
