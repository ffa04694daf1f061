#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace brimla {

class X11Connection;

// Tells of every left or right button press anywhere on the screen while it exists, without
// taking the click from the window it lands on (XInput 2 raw events on the root window, on a
// connection of its own). A click on the desktop, a panel or the tray moves no focus, so this is
// how an open panel learns that the user clicked outside it. Main thread only.
class X11ButtonPressWatcher final {
public:
    // Called with the pointer's place on the screen, in the X server's pixels.
    using PressHandler = std::function<void(int x, int y)>;

    explicit X11ButtonPressWatcher(PressHandler onPress);
    ~X11ButtonPressWatcher();
    X11ButtonPressWatcher(const X11ButtonPressWatcher&) = delete;
    X11ButtonPressWatcher& operator=(const X11ButtonPressWatcher&) = delete;

    // False when the server has no XInput 2: then no press is reported.
    bool isWatching() const { return m_opcode != 0; }

private:
    void pressed();

    std::unique_ptr<X11Connection> m_x11;
    PressHandler m_onPress;
    std::uint8_t m_opcode = 0;
};

} // namespace brimla
