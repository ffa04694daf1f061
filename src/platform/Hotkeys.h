#pragma once

#include "base/Result.h"

#include <cstdint>
#include <functional>

namespace brimla {

// Statuses of the hotkey service, in the values the stored error texts are keyed on.
namespace hotkey_status {
inline constexpr std::int32_t noError = 0;
// A handler that did not take the event: the service offers it to the next handler.
inline constexpr std::int32_t eventNotHandled = -9874;
// The combination is registered already, by another application or by this one.
inline constexpr std::int32_t hotKeyExists = -9878;
// The key is not on this keyboard, or a value is out of range.
inline constexpr std::int32_t invalidParameter = -50;
// The window system refused for another reason, or cannot be reached.
inline constexpr std::int32_t internalError = -9868;
} // namespace hotkey_status

// Modifier bits of the hotkey service (not those of stored shortcuts; see carbonModifiers).
namespace hotkey_modifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
} // namespace hotkey_modifier

// Names one registered hotkey in the events it produces.
struct HotkeyIdentifier {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotkeyIdentifier&, const HotkeyIdentifier&) = default;
};

// Why the service refused: one of hotkey_status.
struct HotkeyFailure {
    std::int32_t status = hotkey_status::internalError;
    friend bool operator==(const HotkeyFailure&, const HotkeyFailure&) = default;
};

using HotkeyRegistrationID = std::uint64_t;
using HotkeyHandlerID = std::uint64_t;

// System-wide hotkeys: a key code (positional, see KeyEvents.h) plus hotkey_modifier bits that
// fire while any application is in front. Main thread only; handlers run on the main thread.
class HotkeyService {
public:
    // Takes the identifier of a pressed hotkey; returns noError when it handled the press, or
    // eventNotHandled to pass it on.
    using Handler = std::function<std::int32_t(const HotkeyIdentifier&)>;

    virtual ~HotkeyService() = default;

    // Adds a handler for every hotkey press. Presses are offered to the handlers from the one
    // installed last to the first, until one handles it. Fails when presses cannot be received.
    virtual Result<HotkeyHandlerID, HotkeyFailure> installEventHandler(Handler handler) = 0;
    // Makes the combination a hotkey; fails with hotKeyExists when it is taken (by another
    // application, or already here), invalidParameter when the key is not on this keyboard.
    virtual Result<HotkeyRegistrationID, HotkeyFailure>
    registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotkeyIdentifier identifier) = 0;
    // Releases a registration; unknown ids are ignored.
    virtual void unregisterEventHotKey(HotkeyRegistrationID registration) = 0;
};

} // namespace brimla
