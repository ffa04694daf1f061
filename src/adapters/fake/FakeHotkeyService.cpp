/*
 * Hotkeys in memory: handlers are kept in installation order, registrations are keyed by
 * increasing IDs, and a press finds its registration and hands the identifier to the handlers
 * newest first. Failures set by the test take precedence over the real checks.
 */
#include "adapters/fake/FakeHotkeyService.h"

namespace brimla {

Result<HotkeyHandlerID, HotkeyFailure> FakeHotkeyService::installEventHandler(Handler handler)
{
    // A handler failure, once set, applies to every later installation, and the handler is not
    // kept.
    if (m_handlerFailure)
        return HotkeyFailure{*m_handlerFailure};
    m_handlers.push_back(std::move(handler));
    // The ID is the handler count after adding, so the first handler gets 1 and the second gets 2.
    return HotkeyHandlerID{m_handlers.size()};
}

Result<HotkeyRegistrationID, HotkeyFailure>
FakeHotkeyService::registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                       HotkeyIdentifier identifier)
{
    // A scheduled failure affects one registration only and is then reset, so the next call
    // proceeds normally.
    if (m_nextRegistrationFailure) {
        const std::int32_t status = *m_nextRegistrationFailure;
        m_nextRegistrationFailure.reset();
        return HotkeyFailure{status};
    }
    // A combination taken elsewhere or already registered here fails with hotKeyExists and uses up
    // no ID.
    if (m_takenElsewhere.count({keyCode, modifiers}))
        return HotkeyFailure{hotkey_status::hotKeyExists};
    for (const auto& [id, registration] : m_registrations) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return HotkeyFailure{hotkey_status::hotKeyExists};
    }
    // IDs start at 1 and are never reused, even after unregistering.
    const HotkeyRegistrationID id = m_nextID++;
    m_registrations.emplace(id, Registration{keyCode, modifiers, identifier});
    return id;
}

void FakeHotkeyService::unregisterEventHotKey(HotkeyRegistrationID registration)
{
    // Erasing an unknown ID does nothing.
    m_registrations.erase(registration);
}

std::int32_t FakeHotkeyService::deliver(const HotkeyIdentifier& identifier)
{
    std::int32_t status = hotkey_status::eventNotHandled;
    // The newest handler goes first; the first status other than eventNotHandled stops the loop,
    // so older handlers never see that press.
    for (auto handler = m_handlers.rbegin(); handler != m_handlers.rend(); ++handler) {
        status = (*handler)(identifier);
        if (status != hotkey_status::eventNotHandled)
            break;
    }
    return status;
}

std::int32_t FakeHotkeyService::press(std::uint32_t keyCode, std::uint32_t modifiers)
{
    // An unregistered combination reaches no handler.
    for (const auto& [id, registration] : m_registrations) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return deliver(registration.identifier);
    }
    return hotkey_status::eventNotHandled;
}

void FakeHotkeyService::takeInOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_takenElsewhere.insert({keyCode, modifiers});
}

std::vector<FakeHotkeyService::Registration> FakeHotkeyService::registrations() const
{
    std::vector<Registration> result;
    // The result is in ID order, which is registration order.
    for (const auto& [id, registration] : m_registrations)
        result.push_back(registration);
    return result;
}

} // namespace brimla
