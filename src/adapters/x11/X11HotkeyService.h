#pragma once

#include "platform/Hotkeys.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace brimla {

class X11Connection;

// Global hotkeys as passive key grabs on the root window, on a connection of its own. Each hotkey
// is grabbed once for every combination of Num Lock and Caps Lock, so it fires whichever of them is
// on; a combination another X client grabbed first is refused with hotKeyExists. ⌘ is Ctrl, ⌥ Alt,
// ⌃ Super, ⇧ Shift. Presses are handed to the handlers on the main thread, from Qt's event loop;
// one press fires once, however long the key is held.
class X11HotkeyService final : public HotkeyService {
public:
    X11HotkeyService();
    ~X11HotkeyService() override;

    Result<HotkeyHandlerID, HotkeyFailure> installEventHandler(Handler handler) override;
    Result<HotkeyRegistrationID, HotkeyFailure>
    registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotkeyIdentifier identifier) override;
    void unregisterEventHotKey(HotkeyRegistrationID registration) override;

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers; // X modifier mask, without the lock variants
        HotkeyIdentifier identifier;
    };
    struct ModifierMasks;

    void readModifierMasks();
    void watchReleases();
    std::uint16_t xModifiers(std::uint32_t hotkeyModifiers) const;
    std::vector<std::uint16_t> lockVariants() const;
    void ungrab(const Grab& grab);
    void waitUntilProcessed();
    void keyPressed(std::uint8_t keycode, std::uint16_t state, std::uint32_t time);

    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<ModifierMasks> m_masks;
    std::vector<Handler> m_handlers;
    std::map<HotkeyRegistrationID, Grab> m_grabs;
    HotkeyRegistrationID m_nextID = 1;
    // Keys of hotkeys that fired and were not released since. The server repeats a held key as
    // presses that activate the grab again; only a real release lets the key fire once more.
    std::set<std::uint8_t> m_heldKeys;
    std::uint8_t m_inputOpcode = 0;
};

} // namespace brimla
