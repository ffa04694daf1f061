/*
 * Opens its own X connection, selects raw button presses on the root window, and filters that
 * connection's events down to left and right presses. For each press it asks the server where the
 * pointer is and passes that position to the handler. If the connection fails or XInput 2.1 is
 * missing, m_opcode stays 0 and no event handler is installed.
 */
#include "adapters/x11/X11ButtonPressWatcher.h"

#include "adapters/x11/X11Connection.h"
#include "base/Log.h"

#include <cstdlib>
#include <xcb/xinput.h>

namespace brimla {
namespace {

// X core button numbers; the middle button and the wheel (4, 5) are ignored.
constexpr std::uint32_t leftButton = 1, rightButton = 3;

} // namespace

X11ButtonPressWatcher::X11ButtonPressWatcher(PressHandler onPress)
    : m_x11(std::make_unique<X11Connection>()), m_onPress(std::move(onPress))
{
    if (!m_x11->isValid())
        return;
    m_opcode = m_x11->selectRawInputEvents(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    if (m_opcode == 0) {
        static const Logger log("Picker");
        log.error("The X server has no XInput 2.1: a click outside a panel does not close it");
        return;
    }
    m_x11->setEventHandler([this](const xcb_generic_event_t& event) {
        // The high bit marks events sent by SendEvent; masking it lets those match too.
        if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        // Generic events of every extension share one type, so the major opcode picks out
        // XInput's.
        if (generic.extension != m_opcode || generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            return;
        const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        if (press.detail == leftButton || press.detail == rightButton)
            pressed();
    });
}

X11ButtonPressWatcher::~X11ButtonPressWatcher() = default;

void X11ButtonPressWatcher::pressed()
{
    // A raw event names the button, not the place: the pointer is where the press happened.
    xcb_connection_t* connection = m_x11->connection();
    // A blocking round trip; the reply is freed with free.
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_x11->rootWindow()), nullptr),
        &std::free);
    if (pointer && m_onPress)
        m_onPress(pointer->root_x, pointer->root_y);
}

} // namespace brimla
