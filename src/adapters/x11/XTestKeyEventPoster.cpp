/*
 * Posts a key chord to the X server as fake XTEST presses and releases, on a connection of its
 * own, mapping keys and modifiers to X keycodes through xcb key symbols. postChord first finds the
 * X key for the chord's key code. It asks the workspace for the frontmost application, so Shift
 * can be added to copy and paste in a terminal. It then releases any modifier keys and the chord's
 * key that are down, presses the modifiers and then the key, releases in reverse order, and ends
 * with a round trip. Without a connection or key symbols, every chord fails with an error.
 */
#include "adapters/x11/XTestKeyEventPoster.h"

#include "adapters/x11/MacKeyCodes.h"
#include "adapters/x11/X11Connection.h"
#include "base/Log.h"
#include "base/Text.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace brimla {
namespace {

const Logger& keysLog()
{
    static const Logger logger("Keys");
    return logger;
}

// Keysyms of the modifiers, as the X server knows them.
constexpr std::uint32_t keysymShiftL = 0xffe1, keysymControlL = 0xffe3, keysymAltL = 0xffe9,
                        keysymSuperL = 0xffeb;

} // namespace

// Owns the xcb key symbol table made from the connection and frees it with the poster.
struct XTestKeyEventPoster::KeySymbols {
    xcb_key_symbols_t* symbols = nullptr;
    ~KeySymbols() { xcb_key_symbols_free(symbols); }
};

XTestKeyEventPoster::XTestKeyEventPoster(Workspace& workspace)
    : m_workspace(workspace), m_x11(std::make_unique<X11Connection>()),
      m_symbols(std::make_unique<KeySymbols>())
{
    if (m_x11->isValid())
        m_symbols->symbols = xcb_key_symbols_alloc(m_x11->connection());
}

XTestKeyEventPoster::~XTestKeyEventPoster() = default;

bool XTestKeyEventPoster::isTerminal(const std::string& identifier)
{
    // Matched against the ASCII-lowercased identifier, so every entry here must be lowercase.
    static constexpr std::array<std::string_view, 24> terminals = {"xterm",
                                                                   "uxterm",
                                                                   "org.gnome.terminal",
                                                                   "gnome-terminal-server",
                                                                   "org.gnome.console",
                                                                   "kgx",
                                                                   "org.kde.konsole",
                                                                   "konsole",
                                                                   "xfce4-terminal",
                                                                   "alacritty",
                                                                   "kitty",
                                                                   "org.wezfurlong.wezterm",
                                                                   "tilix",
                                                                   "com.gexperts.tilix",
                                                                   "terminator",
                                                                   "urxvt",
                                                                   "rxvt",
                                                                   "st-256color",
                                                                   "foot",
                                                                   "qterminal",
                                                                   "lxterminal",
                                                                   "mate-terminal",
                                                                   "terminology",
                                                                   "guake"};
    const std::string lower = text::asciiLowercased(identifier);
    return std::find(terminals.begin(), terminals.end(), lower) != terminals.end();
}

Status XTestKeyEventPoster::postChord(const KeyChord& chord)
{
    if (!m_x11->isValid() || !m_symbols->symbols) {
        keysLog().error("Cannot post keys: no connection to the X display");
        return Error{"no connection to the X display"};
    }
    xcb_connection_t* connection = m_x11->connection();
    const auto key = macKeyFromCode(chord.keyCode);
    if (!key) {
        keysLog().error("Cannot post key code %d: it has no X key", chord.keyCode);
        return Error{"key code " + std::to_string(chord.keyCode) + " has no X key"};
    }
    // xcb_key_symbols_get_keycode returns a malloc'd list ending in XCB_NO_SYMBOL. Only the first
    // keycode is used, and 0 stands for "no key with this symbol".
    const auto keycodeFor = [&](std::uint32_t keysym) -> xcb_keycode_t {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(m_symbols->symbols, keysym), &std::free);
        return codes && *codes != XCB_NO_SYMBOL ? *codes : 0;
    };

    std::uint32_t modifiers = chord.modifiers;
    const bool pasteOrCopy =
        (chord.keyCode == key_code::v || chord.keyCode == key_code::c) && modifiers == modifier_flag::command;
    if (pasteOrCopy) {
        const auto front = m_workspace.frontmostApplication();
        if (front && isTerminal(front->bundleIdentifier().value_or("")))
            modifiers |= modifier_flag::shift;
    }

    // The key as the current layout has it, else the key at that position (evdev code + 8).
    xcb_keycode_t keycode = keycodeFor(key->keysym);
    if (!keycode)
        keycode = static_cast<xcb_keycode_t>(key->evdevCode + 8);

    std::vector<xcb_keycode_t> modifierKeys;
    // The chord's Control becomes Super and its Command becomes Control. The order here is the
    // press order, and releases run the other way.
    const std::pair<std::uint32_t, std::uint32_t> modifierKeysyms[] = {
        {modifier_flag::control, keysymSuperL},
        {modifier_flag::option, keysymAltL},
        {modifier_flag::shift, keysymShiftL},
        {modifier_flag::command, keysymControlL}};
    for (const auto& [flag, keysym] : modifierKeysyms) {
        if (modifiers & flag) {
            // A modifier whose keysym has no keycode in the current mapping is left out of the
            // chord rather than failing the whole chord.
            if (const xcb_keycode_t code = keycodeFor(keysym))
                modifierKeys.push_back(code);
        }
    }

    // Release every modifier key still held down, so that only the chord's modifiers apply.
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    // The keymap reply is a 256-bit set indexed by keycode. For example, keycode 37 is bit 5 of
    // byte 4.
    const auto isDown = [&](xcb_keycode_t code) { return (keymap->keys[code / 8] & (1 << (code % 8))) != 0; };
    if (keymap && mapping) {
        const xcb_keycode_t* modifierCodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int count = xcb_get_modifier_mapping_keycodes_length(mapping.get());
        // The mapping lists a fixed number of keycode slots per modifier, and unused slots hold 0,
        // which is skipped.
        for (int i = 0; i < count; ++i) {
            const xcb_keycode_t code = modifierCodes[i];
            if (code && isDown(code))
                xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    }
    // The chord's own key may be held too: the letter of a shortcut that the action answers with the
    // same key (⌥⌘V, then ⌘V). The server takes a press of a key that is down for a repeat, and drops
    // it where keys do not repeat, so the key is let go of first.
    if (keymap && isDown(keycode))
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);

    // The modifiers must be down before the key is pressed, so the server applies them to the key.
    for (const xcb_keycode_t code : modifierKeys)
        xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it)
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);

    // A round trip, so the server has taken the events before we report success.
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    // Any reply to a request sent after the fake input means the server has processed that input.
    // A missing reply or a broken connection is reported as a failure.
    if (!focus || xcb_connection_has_error(connection)) {
        keysLog().error("Cannot post keys: the X connection failed");
        return Error{"the X connection failed"};
    }
    return Status::success();
}

} // namespace brimla
