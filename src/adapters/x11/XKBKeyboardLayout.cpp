/*
 * Keeps a compiled xkbcommon keymap and the current layout group for the X server's core keyboard,
 * on an X connection of its own, and answers which character a key gives. The constructor sets up
 * XKB, selects keyboard, mapping and group events, installs the event handler and reads the keymap
 * once. After that, handleXKBEvent either reads the keymap again or stores the new group.
 * characterForKey builds a fresh state from the stored keymap and group on each call, so held
 * modifiers never change its answer. When the display, the extension, the device or the context is
 * missing, the keymap stays null and characterForKey returns nullopt.
 */
#include "adapters/x11/XKBKeyboardLayout.h"

#include "adapters/x11/MacKeyCodes.h"
#include "adapters/x11/X11Connection.h"
#include "base/Log.h"

#include <array>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

// xcb's XKB header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace brimla {
namespace {

const Logger& keyboardLog()
{
    static const Logger logger("Keyboard");
    return logger;
}

// With dead keys off a dead key gives its accent as a character of its own.
struct DeadKey {
    xkb_keysym_t keysym;
    const char* accent;
};
// Checked before the UTF-8 lookup in characterForKey, so a dead key yields its spacing accent
// instead of nothing.
constexpr std::array<DeadKey, 13> deadKeys{{
    {XKB_KEY_dead_grave, "`"},
    {XKB_KEY_dead_acute, "\u00B4"},
    {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},
    {XKB_KEY_dead_macron, "\u00AF"},
    {XKB_KEY_dead_breve, "\u02D8"},
    {XKB_KEY_dead_abovedot, "\u02D9"},
    {XKB_KEY_dead_diaeresis, "\u00A8"},
    {XKB_KEY_dead_abovering, "\u02DA"},
    {XKB_KEY_dead_doubleacute, "\u02DD"},
    {XKB_KEY_dead_caron, "\u02C7"},
    {XKB_KEY_dead_cedilla, "\u00B8"},
    {XKB_KEY_dead_ogonek, "\u02DB"},
}};

// The XKB events this class listens to share these first fields.
struct XKBEventHead {
    // Only xkbType and deviceID are read. The layout must match the start of each XKB event struct
    // for the cast in handleXKBEvent to hold.
    std::uint8_t responseType;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t deviceID;
};

} // namespace

// Owns one reference to the context and one to the keymap, and drops both when the layout is
// destroyed.
struct XKBKeyboardLayout::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap()
    {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

XKBKeyboardLayout::XKBKeyboardLayout()
    : m_x11(std::make_unique<X11Connection>()), m_keymap(std::make_unique<Keymap>())
{
    if (!m_x11->isValid())
        return;
    xcb_connection_t* connection = m_x11->connection();
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEventBase,
                                     nullptr)) {
        keyboardLog().error("The X server has no XKB extension: keys go by their fixed names");
        return;
    }
    m_deviceID = xkb_x11_get_core_keyboard_device_id(connection);
    m_keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // xkb_x11_get_core_keyboard_device_id gives -1 on failure. Returning here leaves no event
    // handler and a null keymap.
    if (m_deviceID < 0 || !m_keymap->context)
        return;

    // A new keyboard, a new mapping (setxkbmap) and group changes; no modifier or key traffic.
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    // These are the map parts that xkb_x11_keymap_new_from_device reads, so a change to any of
    // them triggers a MapNotify and a fresh read.
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                       XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                       XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                       XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    constexpr std::uint16_t groupParts = XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
                                         XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    details.affectState = groupParts;
    details.stateDetails = groupParts;
    xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(m_deviceID), events, 0, 0,
                              mapParts, mapParts, &details);
    // Every XKB event arrives with the one response type m_xkbEventBase, and handleXKBEvent tells
    // the kinds apart by xkbType.
    m_x11->setEventHandler([this](const xcb_generic_event_t& event) {
        if (event.response_type == m_xkbEventBase)
            handleXKBEvent(&event);
    });
    m_x11->flush();
    // The events are selected and flushed before this read, so a mapping change that lands after
    // the read still arrives as an event.
    readKeymap();
}

XKBKeyboardLayout::~XKBKeyboardLayout() = default;

void XKBKeyboardLayout::readKeymap()
{
    xcb_connection_t* connection = m_x11->connection();
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(m_keymap->context, connection, m_deviceID,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        keyboardLog().error("Cannot read the keyboard layout from the X server");
        return;
    }
    // The old keymap is released only once a new one exists, so a failed read keeps the previous
    // layout in use.
    xkb_keymap_unref(m_keymap->keymap);
    m_keymap->keymap = keymap;
    if (xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, m_deviceID)) {
        // The effective layout index is the group in use right now, combining the base, latched
        // and locked groups.
        m_group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
}

void XKBKeyboardLayout::handleXKBEvent(const void* event)
{
    const auto* head = static_cast<const XKBEventHead*>(event);
    // Events for other keyboard devices are ignored, since m_deviceID is the core keyboard.
    if (head->deviceID != m_deviceID)
        return;
    switch (head->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        readKeymap();
        break;
    case XCB_XKB_STATE_NOTIFY:
        // This is the effective group. characterForKey passes it as the locked layout, so lookups
        // follow the server's current group.
        m_group = static_cast<const xcb_xkb_state_notify_event_t*>(event)->group;
        break;
    default:
        break;
    }
}

std::optional<std::string> XKBKeyboardLayout::characterForKey(int keyCode) const
{
    const auto key = macKeyFromCode(keyCode);
    if (!key || !m_keymap->keymap)
        return std::nullopt;
    // No modifiers, only the current group.
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(m_keymap->keymap),
                                                                 &xkb_state_unref);
    if (!state)
        return std::nullopt;
    // Zero depressed, latched and locked modifiers, with m_group as the locked layout, give the
    // key's unshifted symbol in the current group.
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, m_group);
    // X keycodes are evdev codes plus 8; for example, evdev 30 becomes 38.
    const auto keycode = static_cast<xkb_keycode_t>(key->evdevCode + 8);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), keycode);
    for (const DeadKey& dead : deadKeys) {
        if (dead.keysym == keysym)
            return std::string(dead.accent);
    }
    char text[64] = {};
    const int length = xkb_state_key_get_utf8(state.get(), keycode, text, sizeof text);
    // The function reports the length the text needs, like snprintf. A result of 64 or more means
    // the text was cut short, and 0 means the key gives no character; both return nullopt.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text)
        return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

std::optional<int> XKBKeyboardLayout::keyCodeForNativeKey(std::uint32_t nativeKeyCode) const
{
    if (const auto key = macKeyFromXKeycode(nativeKeyCode))
        return key->macKeyCode;
    return std::nullopt;
}

} // namespace brimla
