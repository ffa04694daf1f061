/*
 * While recording, turns a key with ⌘ or ⌃ into a shortcut that keeps only recordedModifiers bits,
 * and reports it.
 */
#include "shortcuts/ShortcutRecorder.h"

#include "platform/KeyEvents.h"

namespace brimla {

void ShortcutRecorder::keyDown(int keyCode, std::uint32_t eventModifiers)
{
    // A negative code would store an unset shortcut.
    if (!m_recording || keyCode < 0)
        return;
    if (!(eventModifiers & (modifier_flag::command | modifier_flag::control)))
        return;
    shortcut = StoredShortcut{keyCode, eventModifiers & recordedModifiers};
    m_recording = false;
    if (onChanged)
        onChanged(shortcut);
}

} // namespace brimla
