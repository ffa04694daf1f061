/*
 * Wraps an xcb connection for blocking queries and for event delivery on the Qt event loop. Each
 * query waits for its reply, and xcb may queue events read meanwhile without the socket becoming
 * readable again. So queries schedule a zero-delay readEvents that drains the queue into the
 * handler. Atoms are cached by name. A failed connection leaves m_connection null, and the query
 * methods assume it is set.
 */
#include "adapters/x11/X11Connection.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <xcb/res.h>
#include <xcb/xinput.h>

namespace brimla {
namespace {

// xcb allocates replies with malloc, so they are released with free.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

X11Connection::X11Connection(QObject* parent) : QObject(parent)
{
    int screenNumber = 0;
    // A null display name means the DISPLAY environment variable; the screen number comes back
    // through the out-parameter.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, and that object must still be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_screenNumber = screenNumber;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps the iterator to the connection's screen to find its root window.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Connection::readEvents);
}

X11Connection::~X11Connection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t X11Connection::atom(const std::string& name)
{
    // Only atoms that resolved are cached, so a failed lookup is tried again next time.
    if (auto it = m_atoms.find(name); it != m_atoms.end())
        return it->second;
    // only_if_exists is 0, so a missing atom is created.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    // Events that xcb queued while waiting for this reply would otherwise wait for the next socket
    // activity.
    scheduleRead();
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    if (value != XCB_ATOM_NONE)
        m_atoms.emplace(name, value);
    return value;
}

std::vector<std::uint8_t> X11Connection::rawProperty(xcb_window_t window, xcb_atom_t property,
                                                     xcb_atom_t type, std::uint8_t& format)
{
    // 1 MiB of 32-bit units is far more than any property read here holds.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1 << 18), nullptr));
    scheduleRead();
    // A reply of type NONE means the property is absent; format is then left as the caller set it.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    format = reply->format;
    const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::vector<std::uint8_t>(begin, begin + length);
}

std::optional<xcb_window_t> X11Connection::windowProperty(xcb_window_t window, const std::string& property)
{
    std::uint8_t format = 0;
    const auto bytes = rawProperty(window, atom(property), XCB_ATOM_WINDOW, format);
    // Format 32 values reach the client as native 32-bit words; only the first window is taken.
    if (format != 32 || bytes.size() < 4)
        return std::nullopt;
    return *reinterpret_cast<const xcb_window_t*>(bytes.data());
}

std::optional<std::uint32_t> X11Connection::cardinalProperty(xcb_window_t window, const std::string& property)
{
    std::uint8_t format = 0;
    const auto bytes = rawProperty(window, atom(property), XCB_ATOM_CARDINAL, format);
    if (format != 32 || bytes.size() < 4)
        return std::nullopt;
    return *reinterpret_cast<const std::uint32_t*>(bytes.data());
}

std::optional<std::string> X11Connection::stringProperty(xcb_window_t window, const std::string& property)
{
    std::uint8_t format = 0;
    // Any type is accepted, so both STRING and UTF8_STRING properties are read. The bytes are
    // returned undecoded.
    const auto bytes = rawProperty(window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, format);
    if (format != 8)
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

std::vector<xcb_atom_t> X11Connection::atomListProperty(xcb_window_t window, const std::string& property)
{
    std::uint8_t format = 0;
    const auto bytes = rawProperty(window, atom(property), XCB_ATOM_ATOM, format);
    if (format != 32)
        return {};
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(bytes.data());
    // Bytes beyond the last whole 4-byte unit are ignored.
    return std::vector<xcb_atom_t>(atoms, atoms + bytes.size() / 4);
}

std::vector<xcb_window_t> X11Connection::windowListProperty(xcb_window_t window, const std::string& property)
{
    std::uint8_t format = 0;
    const auto bytes = rawProperty(window, atom(property), XCB_ATOM_WINDOW, format);
    if (format != 32)
        return {};
    const auto* windows = reinterpret_cast<const xcb_window_t*>(bytes.data());
    return std::vector<xcb_window_t>(windows, windows + bytes.size() / 4);
}

std::vector<xcb_window_t> X11Connection::children(xcb_window_t window)
{
    Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    scheduleRead();
    if (!reply)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(reply.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(reply.get()));
}

bool X11Connection::windowExists(xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Any error, including a destroyed window, gives no reply and so false.
    return reply != nullptr;
}

X11Client X11Connection::clientOf(xcb_window_t window)
{
    // -1 means not yet probed, 0 unusable, 1 usable; the probe runs once per connection.
    if (m_resourceExtension < 0) {
        m_resourceExtension = 0;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_res_id);
        if (extension && extension->present) {
            Reply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(
                m_connection, xcb_res_query_version(m_connection, 1, 2), nullptr));
            // Client ids came with version 1.2.
            if (version && (version->server_major > 1 || version->server_minor >= 2))
                m_resourceExtension = 1;
        }
    }
    X11Client client;
    if (m_resourceExtension != 1 || window == XCB_NONE)
        return client;
    // Asks, for this window's owner, for both its client id base and its local process id.
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_CLIENT_XID |
                                                    XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    // A window that is gone answers with an error, and so no client.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
        m_connection, xcb_res_query_client_ids(m_connection, 1, &spec), &error));
    // The error is only released; its absence of a reply already means no client.
    std::free(error);
    scheduleRead();
    if (!reply)
        return client;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
         xcb_res_client_id_value_next(&ids)) {
        const xcb_res_client_id_value_t& id = *ids.data;
        if (id.spec.mask & XCB_RES_CLIENT_ID_MASK_CLIENT_XID)
            client.clientID = id.spec.client;
        // A process id comes only for a local client the server can identify, and its length is
        // counted in 32-bit units.
        if ((id.spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(&id) >= 1)
            client.processID = static_cast<int>(*xcb_res_client_id_value_value(&id));
    }
    return client;
}

// With a mask of 0x001fffff, window 0x04a00007 gives 0x04a00000. This needs no round trip.
std::uint32_t X11Connection::clientBase(xcb_window_t window) const
{
    // The server gives every client the same mask for the ids it may make; the other bits name it.
    return window & ~xcb_get_setup(m_connection)->resource_id_mask;
}

// Returns XInput's major opcode, or 0 when raw events cannot be selected.
std::uint8_t X11Connection::selectRawInputEvents(std::uint32_t mask)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return 0;
    // From 2.1 on, raw events reach root-window listeners during another client's grab too.
    Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
    scheduleRead();
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return 0;
    // The request expects a mask header followed by mask_len 32-bit words, and this struct lays
    // out exactly one.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
    // Flushed so the selection takes effect without waiting for a later request.
    flush();
    return extension->major_opcode;
}

void X11Connection::flush()
{
    xcb_flush(m_connection);
}

// The GetInputFocus round trip ensures that every event the server sent before it has arrived. The
// reply itself is discarded, and readEvents then hands those events over.
void X11Connection::catchUp()
{
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void X11Connection::scheduleRead()
{
    // Coalesces any number of queries in one pass of the event loop into a single read.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    // Using this as the context means the timer cannot fire after the connection object is gone.
    QTimer::singleShot(0, this, &X11Connection::readEvents);
}

void X11Connection::readEvents()
{
    // The flag is cleared first, so a query made from inside the handler can schedule another
    // read.
    m_readScheduled = false;
    // Non-blocking; the loop ends when the queue is empty. Each event is freed after its handler
    // returns, so the handler must not keep the reference.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const std::unique_ptr<xcb_generic_event_t, FreeDeleter> owned(event);
        if (m_handler)
            m_handler(*event);
    }
}

} // namespace brimla
