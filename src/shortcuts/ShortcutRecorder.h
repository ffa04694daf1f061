#pragma once

#include "shortcuts/StoredShortcut.h"

#include <cstdint>
#include <functional>

namespace brimla {

// What the shortcut recorder control does with the user's clicks and keys; the view draws it and
// forwards its events. Idle → recording (a click) → idle (a key with ⌘ or ⌃, which is recorded,
// or the loss of focus, which records nothing).
class ShortcutRecorder final {
public:
    // The only modifier bits a recorded shortcut keeps: shift, control, option, command.
    static constexpr std::uint32_t recordedModifiers = 0x1E0000;

    StoredShortcut shortcut;
    // Called with each newly recorded shortcut.
    std::function<void(const StoredShortcut&)> onChanged;

    bool isRecording() const { return m_recording; }

    void mouseDown() { m_recording = true; }
    // A key pressed while the control has the focus, with the event's modifier_flag bits. While
    // recording, a key with command or control becomes the shortcut and ends recording; any other
    // key (a plain key, shift or option alone, Escape, Delete) is ignored and recording goes on.
    void keyDown(int keyCode, std::uint32_t eventModifiers);
    void focusLost() { m_recording = false; }

private:
    bool m_recording = false;
};

} // namespace brimla
