#pragma once

#include "platform/KeyboardLayout.h"

#include <memory>

namespace brimla {

class X11Connection;

// The X server's current keyboard layout and group through xkbcommon, on a connection of its own.
// The keymap is read again when the server says the keyboard mapping changed (setxkbmap, a new
// keyboard), and the group follows the server's group changes. Without a display or the XKB
// extension there is no layout, and every key goes by its fixed name.
class XKBKeyboardLayout final : public KeyboardLayout {
public:
    XKBKeyboardLayout();
    ~XKBKeyboardLayout() override;

    std::optional<std::string> characterForKey(int keyCode) const override;
    std::optional<int> keyCodeForNativeKey(std::uint32_t nativeKeyCode) const override;

private:
    struct Keymap;
    void readKeymap();
    void handleXKBEvent(const void* event);

    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<Keymap> m_keymap;
    std::uint8_t m_xkbEventBase = 0;
    std::int32_t m_deviceID = -1;
    std::uint32_t m_group = 0;
};

} // namespace brimla
