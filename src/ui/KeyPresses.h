#pragma once

#include <optional>

class QKeyEvent;

namespace brimla {

// A key press as the windows' logic reads it: the key's position (a positional key code, see
// platform/KeyEvents.h) and the modifiers held. Ctrl stands for ⌘ and Alt for ⌥.
struct KeyPress {
    int keyCode = 0;
    bool shift = false;
    bool option = false;
    bool command = false;
};

// None for a key without a position (a modifier key on its own).
std::optional<KeyPress> keyPressOf(const QKeyEvent& event);

} // namespace brimla
