#pragma once

namespace brimla {

// Whether a compositing manager runs on the display's screen: X11 tells by an owner of the
// selection _NET_WM_CM_S<screen>. Only with one do a window's translucent pixels show what lies
// under it; without one they show black. Asks the X server each time, since one can start or stop
// while the application runs.
bool compositorRunning();

} // namespace brimla
