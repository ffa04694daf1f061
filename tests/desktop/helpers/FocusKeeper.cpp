// A stand-in for a window manager that refuses other windows the focus: whenever the input focus
// leaves WINDOW (except to a keyboard grab, which no client can refuse), it is set back at once.
//
//   focus-keeper WINDOW
//
// WINDOW is an X window id in decimal (paste-target prints its own). Prints "keeping" once it
// watches; runs until it is terminated or the window is gone.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <xcb/xcb.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: focus-keeper WINDOW\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::stoul(argv[1]));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "focus-keeper: cannot connect to the X display\n");
        return 1;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection,
                          xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    if (error) {
        std::fprintf(stderr, "focus-keeper: no window %u\n", window);
        return 1;
    }
    std::printf("keeping\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY)
            break;
        if (type != XCB_FOCUS_OUT)
            continue;
        const auto* out = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        // Focus moving within the window's own tree, or into a grab, is no theft.
        if (out->mode != XCB_NOTIFY_MODE_NORMAL || out->detail == XCB_NOTIFY_DETAIL_INFERIOR)
            continue;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}
