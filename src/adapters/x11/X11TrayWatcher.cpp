#include "adapters/x11/X11TrayWatcher.h"

#include "adapters/x11/X11Connection.h"
#include "base/Log.h"

#include <string>

namespace brimla {
namespace {

const Logger& trayLog()
{
    static const Logger logger("Tray");
    return logger;
}

} // namespace

X11TrayWatcher::X11TrayWatcher(std::function<void()> trayAnnounced)
    : m_x11(std::make_unique<X11Connection>()), m_trayAnnounced(std::move(trayAnnounced))
{
    if (!m_x11->isValid()) {
        trayLog().error("Cannot connect to the X display; a system tray that comes later goes unnoticed");
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_x11->connection(), m_x11->rootWindow(), XCB_CW_EVENT_MASK, &mask);
    // Interning waits for replies, so the mask is in force once the constructor returns: a tray
    // that comes up after that is announced to this connection.
    m_manager = m_x11->atom("MANAGER");
    m_traySelection = m_x11->atom("_NET_SYSTEM_TRAY_S" + std::to_string(m_x11->screenNumber()));
    m_x11->setEventHandler([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return;
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // data32: timestamp, the selection taken, the manager's window.
        if (message.window == m_x11->rootWindow() && message.type == m_manager && message.format == 32 &&
            message.data.data32[1] == m_traySelection)
            m_trayAnnounced();
    });
}

X11TrayWatcher::~X11TrayWatcher() = default;

bool X11TrayWatcher::isConnected() const
{
    return m_x11->isValid();
}

} // namespace brimla
