#pragma once

#include "platform/Hotkeys.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace brimla {

// Hotkeys held in memory: tests press them, take combinations "in another application" and make
// the service fail.
class FakeHotkeyService final : public HotkeyService {
public:
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        HotkeyIdentifier identifier;
    };

    Result<HotkeyHandlerID, HotkeyFailure> installEventHandler(Handler handler) override;
    Result<HotkeyRegistrationID, HotkeyFailure>
    registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotkeyIdentifier identifier) override;
    void unregisterEventHotKey(HotkeyRegistrationID registration) override;

    // Control surface.
    // The user presses a combination: a registered one goes to the handlers, last installed first,
    // until one handles it. Returns the status of the last handler asked (eventNotHandled if none).
    std::int32_t press(std::uint32_t keyCode, std::uint32_t modifiers);
    // Delivers an identifier directly, as the service would for a registration it knows.
    std::int32_t deliver(const HotkeyIdentifier& identifier);
    void takeInOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers);
    void failNextRegistration(std::int32_t status) { m_nextRegistrationFailure = status; }
    void failHandlerInstallation(std::int32_t status) { m_handlerFailure = status; }
    std::vector<Registration> registrations() const;
    std::size_t handlerCount() const { return m_handlers.size(); }

private:
    std::vector<Handler> m_handlers;
    std::map<HotkeyRegistrationID, Registration> m_registrations;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_takenElsewhere;
    std::optional<std::int32_t> m_nextRegistrationFailure;
    std::optional<std::int32_t> m_handlerFailure;
    HotkeyRegistrationID m_nextID = 1;
};

} // namespace brimla
