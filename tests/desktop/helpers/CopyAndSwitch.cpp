// copy-and-switch: an application that copies and at once hands the focus to another window, as a
// person does who copies a password and presses Alt+Tab. Plain xcb, so that the order and timing
// of its requests are exactly as written here.
//
//   copy-and-switch --class INSTANCE,CLASS|none --text TEXT --switch-to WINDOW
//
// With a class it shows a top-level window of that WM_CLASS and waits until the window manager
// has made it the active window; with "none" it has no top-level window at all, as a program
// living in the tray. It then prints "ready" and waits for a line on its standard input. Then it
// takes CLIPBOARD through a hidden window without a class (as toolkits do), asks for WINDOW (an X
// window id in decimal) to be made active right away, and prints "switched" once it is. It serves TEXT as
// UTF8_STRING until another client takes the selection or SIGTERM arrives. Exit status 2: wrong usage; 1: the
// display did not do as asked.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;

xcb_connection_t* connection = nullptr;
xcb_window_t root = XCB_NONE;
volatile std::sig_atomic_t terminated = 0;

[[noreturn]] void fail(int status, const std::string& message)
{
    std::fprintf(stderr, "copy-and-switch: %s\n", message.c_str());
    std::exit(status);
}

xcb_atom_t atom(const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_NONE};
}

xcb_window_t activeWindow()
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
}

void requestActivation(xcb_window_t window)
{
    // In the name of a pager (source 2), which window managers grant without focus-stealing checks.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// Waits up to five seconds for `window` to be the active one, answering nothing else meanwhile.
bool waitUntilActive(xcb_window_t window)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (activeWindow() != window) {
        if (Clock::now() > deadline)
            return false;
        usleep(2000);
    }
    return true;
}

void setStringProperty(xcb_window_t window, xcb_atom_t property, const std::string& value)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
}

xcb_window_t makeWindow(bool inputOnly)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 40, 40, inputOnly ? 1 : 300,
                      inputOnly ? 1 : 120, 0,
                      inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

void serve(const xcb_selection_request_event_t& request, const std::string& text)
{
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request.time;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.property = request.property == XCB_NONE ? request.target : request.property;
    if (request.target == targets) {
        const xcb_atom_t offered[] = {targets, utf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, answer.property,
                            XCB_ATOM_ATOM, 32, 2, offered);
    } else if (request.target == utf8) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, answer.property, utf8, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    } else {
        answer.property = XCB_NONE;
    }
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&answer));
    xcb_flush(connection);
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> windowClass, text;
    std::optional<xcb_window_t> switchTo;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--class")
            windowClass = argv[i + 1];
        else if (option == "--text")
            text = argv[i + 1];
        else if (option == "--switch-to")
            switchTo = static_cast<xcb_window_t>(std::stoul(argv[i + 1]));
        else
            fail(2, "unknown option " + option);
    }
    if (!windowClass || !text || !switchTo || argc % 2 != 1)
        fail(2, "usage: copy-and-switch --class INSTANCE,CLASS|none --text TEXT --switch-to WINDOW");

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        fail(1, "cannot connect to the X display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    std::signal(SIGTERM, [](int) { terminated = 1; });

    if (*windowClass != "none") {
        const auto comma = windowClass->find(',');
        if (comma == std::string::npos)
            fail(2, "--class expects INSTANCE,CLASS");
        std::string wmClass = *windowClass;
        wmClass[comma] = '\0';
        wmClass.push_back('\0');
        const xcb_window_t window = makeWindow(false);
        setStringProperty(window, XCB_ATOM_WM_CLASS, wmClass);
        setStringProperty(window, XCB_ATOM_WM_NAME, "Vault");
        const auto pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        requestActivation(window);
        if (!waitUntilActive(window))
            fail(1, "the window never became the active window");
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        fail(2, "standard input ended before the go-ahead");

    const xcb_window_t owner = makeWindow(true);
    xcb_set_selection_owner(connection, owner, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    requestActivation(*switchTo);
    if (!waitUntilActive(*switchTo))
        fail(1, "the other window never became the active window");
    std::printf("switched\n");
    std::fflush(stdout);

    while (!terminated) {
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const Reply<xcb_generic_event_t> owned(event);
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                serve(*reinterpret_cast<xcb_selection_request_event_t*>(event), *text);
            else if (type == XCB_SELECTION_CLEAR)
                return 0;
        }
        if (xcb_connection_has_error(connection))
            return 0;
    }
    return 0;
}
