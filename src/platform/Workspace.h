#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brimla {

enum class ActivationPolicy {
    regular,    // an ordinary application with windows the user works in
    accessory,  // no taskbar entry of its own
    prohibited, // never in front: docks, panels, desktops
};

// Another application as seen when it was asked for. Called on the main thread only.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;

    // The application's identifier (a desktop-file id or window class); none when unknown.
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    // The name shown to users; none when unknown.
    virtual std::optional<std::string> localizedName() const = 0;
    // The application's process; 0 when unknown (an X11 window without _NET_WM_PID).
    virtual int processIdentifier() const = 0;
    // The window the application was seen by; 0 when unknown or when the platform has none.
    virtual std::uint64_t windowIdentifier() const = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    // True once the application (or the window it was seen by) is gone.
    virtual bool isTerminated() const = 0;
    // Asks to bring the application to the front; it takes effect later, so callers poll.
    virtual void activate() = 0;
};

// Whether two sightings are of the same application: the same window, or the same known process.
// Unknown (zero) identifiers match nothing, so two windows whose process is unknown are never one.
inline bool isSameApplication(const RunningApplication& a, const RunningApplication& b)
{
    if (a.windowIdentifier() != 0 && a.windowIdentifier() == b.windowIdentifier())
        return true;
    return a.processIdentifier() != 0 && a.processIdentifier() == b.processIdentifier();
}

// How the clipboard's content came to be there.
struct ClipboardOrigin {
    // The application that put it there; nullptr when unknown.
    std::shared_ptr<RunningApplication> owner;
    // The application in front at that moment; nullptr when none was.
    std::shared_ptr<RunningApplication> front;
};

// Running applications and which one is in front. Called on the main thread only.
class Workspace {
public:
    using ActivationObserver = std::function<void(const std::shared_ptr<RunningApplication>&)>;
    using ObserverID = int;

    virtual ~Workspace() = default;

    // The application in front; nullptr when there is none.
    virtual std::shared_ptr<RunningApplication> frontmostApplication() = 0;
    // Calls the observer on the main queue whenever an application comes to the front.
    virtual ObserverID addActivationObserver(ActivationObserver observer) = 0;
    // Stops calling an observer; unknown ids are ignored.
    virtual void removeActivationObserver(ObserverID id) = 0;
    // This application's own identifier, to recognise itself.
    virtual std::string ownBundleIdentifier() const = 0;
    // Who put the clipboard's content there and who was in front then, for content whose owner the
    // pasteboard names `ownerIdentifier` (0: unknown). Where the platform cannot tell the moment of
    // the change, the front application is the one in front now and the owner is unknown.
    virtual ClipboardOrigin clipboardOrigin(std::uint64_t ownerIdentifier)
    {
        (void)ownerIdentifier;
        return {nullptr, frontmostApplication()};
    }
};

} // namespace brimla
