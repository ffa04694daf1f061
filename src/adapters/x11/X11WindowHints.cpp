/*
 * Sends EWMH requests over one connection, made on first use and shared by both functions, which
 * send nothing when it is not valid. Each request is a client message to the root window, and each
 * function flushes before it returns.
 */
#include "adapters/x11/X11WindowHints.h"

#include "adapters/x11/X11Connection.h"

namespace brimla {
namespace {

// EWMH: a client message to the root window changes a mapped window's state or desktop.
X11Connection& hintsConnection()
{
    static X11Connection x11;
    return x11;
}

void sendToRoot(X11Connection& x11, xcb_window_t window, xcb_atom_t type, std::uint32_t data0,
                std::uint32_t data1, std::uint32_t data2)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    event.data.data32[2] = data2;
    event.data.data32[3] = 2; // source: a pager or tool, which window managers obey
    // With propagate off and the substructure redirect and notify masks, the event goes to the
    // clients that select those masks on the root window, which is where the window manager
    // listens.
    xcb_send_event(x11.connection(), 0, x11.rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void keepOnAllDesktopsOutOfTaskbar(std::uintptr_t id)
{
    X11Connection& x11 = hintsConnection();
    if (!x11.isValid())
        return;
    const auto window = static_cast<xcb_window_t>(id);
    const xcb_atom_t state = x11.atom("_NET_WM_STATE");
    const xcb_atom_t states[] = {x11.atom("_NET_WM_STATE_SKIP_TASKBAR"), x11.atom("_NET_WM_STATE_SKIP_PAGER"),
                                 x11.atom("_NET_WM_STATE_STICKY")};
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    // Before mapping the window manager reads the properties; afterwards it takes messages.
    xcb_change_property(x11.connection(), XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 3, states);
    // Replaced rather than appended, unlike the state list above, which keeps any states the
    // window already has.
    xcb_change_property(x11.connection(), XCB_PROP_MODE_REPLACE, window, x11.atom("_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    constexpr std::uint32_t add = 1;
    // One state message carries at most two states (data1 and data2), so the three states take two
    // messages; data0 = 1 means add.
    sendToRoot(x11, window, state, add, states[0], states[1]);
    sendToRoot(x11, window, state, add, states[2], 0);
    // For _NET_WM_DESKTOP, data0 is the desktop; 0xFFFFFFFF asks for all of them.
    sendToRoot(x11, window, x11.atom("_NET_WM_DESKTOP"), allDesktops, 0, 0);
    x11.flush();
}

void requestActivation(std::uintptr_t id, std::uint32_t userTime)
{
    X11Connection& x11 = hintsConnection();
    if (!x11.isValid())
        return;
    const auto window = static_cast<xcb_window_t>(id);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x11.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // source: a pager or tool
    // The user's input time; 0 here means the current time.
    event.data.data32[1] = userTime;
    xcb_send_event(x11.connection(), 0, x11.rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    x11.flush();
}

} // namespace brimla
