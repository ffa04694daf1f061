#include "adapters/x11/X11HotkeyService.h"

#include "adapters/x11/MacKeyCodes.h"
#include "adapters/x11/X11Connection.h"
#include "adapters/x11/X11UserTime.h"
#include "base/Log.h"

#include <cstdlib>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

// xcb's XKB header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace brimla {
namespace {

const Logger& hotkeyLog()
{
    static const Logger logger("Hotkey");
    return logger;
}

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

constexpr std::uint8_t badAccess = 10;
constexpr std::uint32_t keysymNumLock = 0xff7f, keysymAltL = 0xffe9, keysymSuperL = 0xffeb;

} // namespace

// Which of Mod1–Mod5 carry Alt, Super and Num Lock on this server; the usual ones until read.
struct X11HotkeyService::ModifierMasks {
    std::uint16_t alt = XCB_MOD_MASK_1;
    std::uint16_t super = XCB_MOD_MASK_4;
    std::uint16_t numLock = XCB_MOD_MASK_2;
};

X11HotkeyService::X11HotkeyService()
    : m_x11(std::make_unique<X11Connection>()), m_masks(std::make_unique<ModifierMasks>())
{
    if (!m_x11->isValid())
        return;
    readModifierMasks();
    watchReleases();
    m_x11->setEventHandler([this](const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
            keyPressed(press.detail, press.state, press.time);
        } else if (type == XCB_KEY_RELEASE) {
            // Released before the grab that the press started was let go: the release is ours.
            m_heldKeys.erase(reinterpret_cast<const xcb_key_release_event_t&>(event).detail);
        } else if (type == XCB_GE_GENERIC && m_inputOpcode != 0) {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            if (generic.extension == m_inputOpcode && generic.event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                const auto& release = reinterpret_cast<const xcb_input_raw_key_release_event_t&>(event);
                m_heldKeys.erase(static_cast<std::uint8_t>(release.detail));
            }
        }
    });
}

X11HotkeyService::~X11HotkeyService()
{
    for (const auto& [id, grab] : m_grabs)
        ungrab(grab);
    if (m_x11->isValid())
        m_x11->flush();
}

void X11HotkeyService::watchReleases()
{
    // A release while the key's grab is still ours comes as a core event; later ones, when the
    // focused window gets the keys, only as raw events. The server makes no raw events for its
    // repeats, and with detectable auto-repeat no core release between them either.
    m_inputOpcode = m_x11->selectRawInputEvents(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
    if (m_inputOpcode == 0) {
        hotkeyLog().error("The X server has no XInput 2.1: a held shortcut fires again as the key repeats");
        return;
    }
    xcb_connection_t* connection = m_x11->connection();
    std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    const std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::free(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0),
        nullptr));
}

void X11HotkeyService::readModifierMasks()
{
    xcb_connection_t* connection = m_x11->connection();
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (!symbols || !mapping)
        return;
    const auto maskOf = [&](std::uint32_t keysym, std::uint16_t fallback) -> std::uint16_t {
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym), &std::free);
        if (!codes)
            return fallback;
        const xcb_keycode_t* modifierCodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = modifierCodes[modifier * perModifier + i];
                for (const xcb_keycode_t* c = codes.get(); code && *c != XCB_NO_SYMBOL; ++c) {
                    if (*c == code)
                        return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
        return fallback;
    };
    m_masks->alt = maskOf(keysymAltL, XCB_MOD_MASK_1);
    m_masks->super = maskOf(keysymSuperL, XCB_MOD_MASK_4);
    m_masks->numLock = maskOf(keysymNumLock, XCB_MOD_MASK_2);
}

std::uint16_t X11HotkeyService::xModifiers(std::uint32_t hotkeyModifiers) const
{
    std::uint16_t mask = 0;
    if (hotkeyModifiers & hotkey_modifier::command)
        mask |= XCB_MOD_MASK_CONTROL;
    if (hotkeyModifiers & hotkey_modifier::option)
        mask |= m_masks->alt;
    if (hotkeyModifiers & hotkey_modifier::control)
        mask |= m_masks->super;
    if (hotkeyModifiers & hotkey_modifier::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

std::vector<std::uint16_t> X11HotkeyService::lockVariants() const
{
    const std::uint16_t capsLock = XCB_MOD_MASK_LOCK, numLock = m_masks->numLock;
    return {0, capsLock, numLock, static_cast<std::uint16_t>(capsLock | numLock)};
}

Result<HotkeyHandlerID, HotkeyFailure> X11HotkeyService::installEventHandler(Handler handler)
{
    if (!m_x11->isValid())
        return HotkeyFailure{hotkey_status::internalError};
    m_handlers.push_back(std::move(handler));
    return HotkeyHandlerID{m_handlers.size()};
}

Result<HotkeyRegistrationID, HotkeyFailure> X11HotkeyService::registerEventHotKey(std::uint32_t keyCode,
                                                                                  std::uint32_t modifiers,
                                                                                  HotkeyIdentifier identifier)
{
    if (!m_x11->isValid())
        return HotkeyFailure{hotkey_status::internalError};
    const auto key = macKeyFromCode(static_cast<int>(keyCode));
    if (!key)
        return HotkeyFailure{hotkey_status::invalidParameter};
    const Grab grab{static_cast<std::uint8_t>(key->evdevCode + 8), xModifiers(modifiers), identifier};
    // Another registration of this process would share the grab, which X allows a client: refuse
    // it as the platform refuses a hotkey that exists.
    for (const auto& [id, existing] : m_grabs) {
        if (existing.keycode == grab.keycode && existing.modifiers == grab.modifiers)
            return HotkeyFailure{hotkey_status::hotKeyExists};
    }

    // The checked request: an unchecked grab that fails is an error event Qt would swallow.
    xcb_connection_t* connection = m_x11->connection();
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : lockVariants()) {
        cookies.push_back(xcb_grab_key_checked(connection, 1, m_x11->rootWindow(),
                                               static_cast<std::uint16_t>(grab.modifiers | variant),
                                               grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<std::uint8_t> failure;
    for (const xcb_void_cookie_t cookie : cookies) {
        Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie), &std::free);
        if (error && !failure)
            failure = error->error_code;
    }
    if (failure) {
        // Variants that did succeed must not stay behind.
        ungrab(grab);
        waitUntilProcessed();
        if (*failure == badAccess)
            return HotkeyFailure{hotkey_status::hotKeyExists};
        hotkeyLog().error("The X server refused the key grab with error %u", *failure);
        return HotkeyFailure{hotkey_status::internalError};
    }
    const HotkeyRegistrationID id = m_nextID++;
    m_grabs.emplace(id, grab);
    return id;
}

void X11HotkeyService::ungrab(const Grab& grab)
{
    for (const std::uint16_t variant : lockVariants()) {
        xcb_ungrab_key(m_x11->connection(), grab.keycode, m_x11->rootWindow(),
                       static_cast<std::uint16_t>(grab.modifiers | variant));
    }
}

void X11HotkeyService::waitUntilProcessed()
{
    // Requests of different clients are not ordered: without a round trip another client's grab of
    // the combination could still reach the server first and be refused.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_x11->connection(), xcb_get_input_focus(m_x11->connection()), nullptr),
        &std::free);
}

void X11HotkeyService::unregisterEventHotKey(HotkeyRegistrationID registration)
{
    const auto found = m_grabs.find(registration);
    if (found == m_grabs.end())
        return;
    ungrab(found->second);
    m_grabs.erase(found);
    waitUntilProcessed();
}

void X11HotkeyService::keyPressed(std::uint8_t keycode, std::uint16_t state, std::uint32_t time)
{
    const std::uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_masks->alt | m_masks->super;
    const std::uint16_t modifiers = state & relevant;
    for (const auto& [id, grab] : m_grabs) {
        if (grab.keycode != keycode || grab.modifiers != modifiers)
            continue;
        // The grab holds the whole keyboard until the key is released; let go at once, so keys the
        // action posts (a paste, a copy) and the panel it opens reach their windows.
        xcb_ungrab_keyboard(m_x11->connection(), XCB_CURRENT_TIME);
        m_x11->flush();
        if (m_inputOpcode != 0 && !m_heldKeys.insert(keycode).second)
            return; // the server repeating a key that is still held
        // The press is the user's latest action: a window it opens takes the focus with its time.
        noteUserInputTime(time);
        const HotkeyIdentifier identifier = grab.identifier;
        for (auto handler = m_handlers.rbegin(); handler != m_handlers.rend(); ++handler) {
            if ((*handler)(identifier) != hotkey_status::eventNotHandled)
                break;
        }
        return;
    }
}

} // namespace brimla
