#include "ui/KeyPresses.h"

#include "adapters/x11/MacKeyCodes.h"

#include <QKeyEvent>

namespace brimla {

std::optional<KeyPress> keyPressOf(const QKeyEvent& event)
{
    // The native scan code is the X key code, which names the key's place whatever the layout.
    const std::optional<MacKey> key = macKeyFromXKeycode(event.nativeScanCode());
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return KeyPress{key->macKeyCode, modifiers.testFlag(Qt::ShiftModifier),
                    modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::ControlModifier)};
}

} // namespace brimla
