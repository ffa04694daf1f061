#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace brimla {

class X11Connection;

// Tells when an XEmbed system tray comes up. A tray that takes the _NET_SYSTEM_TRAY_S<screen>
// selection announces itself with a MANAGER client message to the root window, which every
// client listening for the root window's structure events receives. Waiting for it costs no
// request and no timer: the watcher's own X connection stays silent until a tray comes.
// Main thread only.
class X11TrayWatcher final {
public:
    // `trayAnnounced` runs on the main thread for every announcement of a tray on this screen; it
    // must not destroy the watcher (post that to the main queue).
    explicit X11TrayWatcher(std::function<void()> trayAnnounced);
    ~X11TrayWatcher();
    X11TrayWatcher(const X11TrayWatcher&) = delete;
    X11TrayWatcher& operator=(const X11TrayWatcher&) = delete;

    // False when the display could not be reached: no announcement will come.
    bool isConnected() const;

private:
    std::unique_ptr<X11Connection> m_x11;
    std::uint32_t m_manager = 0;
    std::uint32_t m_traySelection = 0;
    std::function<void()> m_trayAnnounced;
};

} // namespace brimla
