/*
 * Registers one stored shortcut with the hotkey service and turns its presses into `onTrigger`
 * calls on the main queue. registerHotkey always releases the current registration first, reads
 * the shortcut afresh from the getter, installs the press handler on its first real attempt and
 * keeps it from then on, then registers the key and records any refusal as user-facing text. Each
 * press reaches the handler, which forwards it to handleHotkeyEvent. That method claims it only
 * when the identifier's id matches and posts the trigger. Both steps check the shared `m_lifetime`
 * guard, so nothing touches a destroyed manager.
 */
#include "shortcuts/HotkeyManager.h"

#include "base/Log.h"
#include "base/MainQueue.h"
#include "platform/KeyEvents.h"

namespace brimla {
namespace {

// A function-local static, built on first use and shared by every manager.
const Logger& hotkeyLog()
{
    static const Logger logger("Hotkey");
    return logger;
}

} // namespace

// `m_shortcut` is initialised by calling `m_getShortcut`, which works only because that member is
// declared, and so initialised, before it.
HotkeyManager::HotkeyManager(Services services, std::uint32_t hotkeyID,
                             std::function<StoredShortcut()> getShortcut)
    : m_services(services), m_hotkeyID(hotkeyID), m_getShortcut(std::move(getShortcut)),
      m_shortcut(m_getShortcut())
{
}

HotkeyManager::~HotkeyManager()
{
    // unregister returns at once when nothing is registered, so destroying a manager that never
    // registered makes no service call.
    unregister();
}

std::uint32_t HotkeyManager::carbonModifiers(std::uint32_t modifiers)
{
    // Each of the four flags maps to its own bit and anything else is dropped; command|shift gives
    // hotkey_modifier::command|shift, and 0 gives 0.
    std::uint32_t result = 0;
    if (modifiers & modifier_flag::command)
        result |= hotkey_modifier::command;
    if (modifiers & modifier_flag::shift)
        result |= hotkey_modifier::shift;
    if (modifiers & modifier_flag::option)
        result |= hotkey_modifier::option;
    if (modifiers & modifier_flag::control)
        result |= hotkey_modifier::control;
    return result;
}

std::string HotkeyManager::registrationErrorText(std::int32_t status)
{
    // Only hotKeyExists gets its own message; any other status is shown with its number, for
    // example 5 gives "Registration failed (error 5)".
    if (status == hotkey_status::hotKeyExists)
        return "Already in use by another app";
    return "Registration failed (error " + std::to_string(status) + ")";
}

void HotkeyManager::unregister()
{
    // The early return makes this safe to call twice, which registerHotkey relies on by calling it
    // unconditionally.
    if (!m_registration)
        return;
    m_services.hotkeys.unregisterEventHotKey(*m_registration);
    m_registration.reset();
}

void HotkeyManager::registerHotkey()
{
    // Released before anything else, so the old key stops firing even when the new one is unset or
    // refused.
    unregister();
    // Read from the getter rather than `m_shortcut`, so a changed setting takes effect here
    // without setShortcut.
    const StoredShortcut shortcut = m_getShortcut();
    if (!shortcut.isSet()) {
        hotkeyLog().info("No shortcut configured (id=%u) \u2014 skipping registration", m_hotkeyID);
        m_registrationError.reset();
        return;
    }

    // Installed at most once per manager; if installation fails, `m_eventHandler` stays empty and
    // the next call tries again.
    if (!m_eventHandler) {
        // The handler outlives nothing: once this manager is gone it passes every press on.
        auto installed = m_services.hotkeys.installEventHandler(
            [this, guard = m_lifetime.guard()](const HotkeyIdentifier& identifier) {
                // Answering eventNotHandled lets the service hand the press to the next handler.
                if (guard.expired())
                    return hotkey_status::eventNotHandled;
                return handleHotkeyEvent(identifier);
            });
        if (!installed) {
            hotkeyLog().error("InstallEventHandler failed: %d", installed.error().status);
            return;
        }
        m_eventHandler = *installed;
    }

    const std::uint32_t modifiers = carbonModifiers(shortcut.modifiers);
    auto registered = m_services.hotkeys.registerEventHotKey(
        static_cast<std::uint32_t>(shortcut.keyCode), modifiers, HotkeyIdentifier{signature, m_hotkeyID});
    if (registered) {
        m_registration = *registered;
        hotkeyLog().info("Registered hotkey id=%u: %s (keyCode=%ld, mods=%u)", m_hotkeyID,
                         displayString(shortcut, m_services.layout).c_str(),
                         static_cast<long>(shortcut.keyCode), modifiers);
        m_registrationError.reset();
        return;
    }
    const std::int32_t status = registered.error().status;
    hotkeyLog().error("RegisterEventHotKey failed (id=%u): %d", m_hotkeyID, status);
    // The text stays until a later call succeeds or finds no shortcut set.
    m_registrationError = registrationErrorText(status);
}

std::int32_t HotkeyManager::handleHotkeyEvent(const HotkeyIdentifier& identifier)
{
    // Every installed handler sees every press; declining presses that are not ours lets the
    // matching manager take them.
    if (identifier.id != m_hotkeyID)
        return hotkey_status::eventNotHandled;
    // Posted, not called, so onTrigger runs after the handler returns; the guard is checked again
    // because the manager may be destroyed before the task runs.
    m_services.queue.post([this, guard = m_lifetime.guard()] {
        if (!guard.expired() && onTrigger)
            onTrigger();
    });
    // noError tells the service the press was consumed.
    return hotkey_status::noError;
}

} // namespace brimla
