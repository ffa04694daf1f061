#pragma once

// A connection of our own to the X server, read from Qt's event loop. Internal to the X11 adapters:
// nothing outside adapters/x11 includes this header, so xcb types stay here.

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace brimla {

// The X client a window was made by: its process when the server knows it (a local client), and
// the client's own id, which every window it makes shares. Zero where unknown.
struct X11Client {
    int processID = 0;
    std::uint32_t clientID = 0;
};

class X11Connection final : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;

    // Connects to $DISPLAY; isValid() is false when that fails.
    explicit X11Connection(QObject* parent = nullptr);
    ~X11Connection() override;

    bool isValid() const { return m_connection != nullptr; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t rootWindow() const { return m_root; }
    // The screen of $DISPLAY whose root window rootWindow() is.
    int screenNumber() const { return m_screenNumber; }

    // Interned once and cached.
    xcb_atom_t atom(const std::string& name);

    // Property readers; none when the window or the property is missing.
    std::optional<xcb_window_t> windowProperty(xcb_window_t window, const std::string& property);
    std::optional<std::uint32_t> cardinalProperty(xcb_window_t window, const std::string& property);
    std::optional<std::string> stringProperty(xcb_window_t window, const std::string& property);
    std::vector<xcb_atom_t> atomListProperty(xcb_window_t window, const std::string& property);
    std::vector<xcb_window_t> windowListProperty(xcb_window_t window, const std::string& property);
    // The window's children, bottom first; none when it is gone.
    std::vector<xcb_window_t> children(xcb_window_t window);
    bool windowExists(xcb_window_t window);
    // From the X-Resource extension (1.2 or later); nothing known without it or for a window that is gone.
    X11Client clientOf(xcb_window_t window);
    // The client base every window of the window's X client shares, from the id alone.
    std::uint32_t clientBase(xcb_window_t window) const;

    // Asks for XInput 2 raw events (XCB_INPUT_XI_EVENT_MASK_RAW_…) of every device on the root window,
    // which reach this connection whoever holds a grab; the extension's opcode, which their
    // events carry, or 0 when the server has no XInput 2.1.
    std::uint8_t selectRawInputEvents(std::uint32_t mask);

    // Receives every event of this connection, on the main thread.
    void setEventHandler(EventHandler handler) { m_handler = std::move(handler); }
    void flush();
    // Waits until the server has answered everything asked so far, then hands every event it sent
    // before that to the handler: what is known afterwards is up to date with the server.
    void catchUp();

private:
    void readEvents();
    // Waiting for a reply can move events into xcb's queue without the socket becoming readable
    // again: read them on the next turn of the event loop.
    void scheduleRead();
    std::vector<std::uint8_t> rawProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                          std::uint8_t& format);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    int m_screenNumber = 0;
    QSocketNotifier* m_notifier = nullptr;
    std::map<std::string, xcb_atom_t> m_atoms;
    EventHandler m_handler;
    bool m_readScheduled = false;
    int m_resourceExtension = -1; // -1 not asked yet, 0 absent, 1 present (1.2 or later)
};

} // namespace brimla
