#pragma once

#include "base/Lifetime.h"
#include "platform/Hotkeys.h"
#include "shortcuts/StoredShortcut.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brimla {

class KeyboardLayout;
class MainQueue;

// One global shortcut: registers the stored shortcut with the hotkey service and runs `onTrigger`
// on the main queue when it is pressed. One manager per shortcut, each with its own id. Main thread
// only.
class HotkeyManager final {
public:
    struct Services {
        HotkeyService& hotkeys;
        const KeyboardLayout& layout;
        MainQueue& queue;
    };

    // The ids of the application's shortcuts.
    static constexpr std::uint32_t ocrID = 1;
    static constexpr std::uint32_t pickerID = 2;
    static constexpr std::uint32_t selectionID = 3;
    // The signature of every identifier this application registers: "BCBD".
    static constexpr std::uint32_t signature = 0x42434244;

    // Reads the shortcut once now; nothing is registered until registerHotkey().
    HotkeyManager(Services services, std::uint32_t hotkeyID, std::function<StoredShortcut()> getShortcut);
    // Releases the registration; the installed handler stays with the service and passes every
    // press on from then on.
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // What runs when the shortcut fires; set before registerHotkey().
    std::function<void()> onTrigger;

    // (Re)registers the shortcut getShortcut() gives now: the previous registration goes first, an
    // unset shortcut leaves none and no error, a refused one leaves registrationError().
    void registerHotkey();
    // Releases the registration, if any; the handler stays installed.
    void unregister();

    std::uint32_t hotkeyID() const { return m_hotkeyID; }
    // The shortcut as last loaded, for display.
    const StoredShortcut& shortcut() const { return m_shortcut; }
    void setShortcut(const StoredShortcut& shortcut) { m_shortcut = shortcut; }
    StoredShortcut currentStoredShortcut() const { return m_getShortcut(); }
    // Why the last registration failed, in words for the user; none after a success.
    const std::optional<std::string>& registrationError() const { return m_registrationError; }
    bool isRegistered() const { return m_registration.has_value(); }

    // A press of some hotkey: takes it (scheduling onTrigger) when its id is this manager's, else
    // answers eventNotHandled so the next handler gets it. The signature is not compared.
    std::int32_t handleHotkeyEvent(const HotkeyIdentifier& identifier);

    // Shortcut modifier bits (modifier_flag) to the hotkey service's bits; others are dropped.
    static std::uint32_t carbonModifiers(std::uint32_t modifiers);
    // The text shown for a refused registration.
    static std::string registrationErrorText(std::int32_t status);

private:
    Services m_services;
    std::uint32_t m_hotkeyID;
    std::function<StoredShortcut()> m_getShortcut;
    StoredShortcut m_shortcut;
    std::optional<std::string> m_registrationError;
    std::optional<HotkeyRegistrationID> m_registration;
    std::optional<HotkeyHandlerID> m_eventHandler;
    Lifetime m_lifetime;
};

} // namespace brimla
