#pragma once

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <optional>

namespace brimla {

// Remembers the last ordinary application, other than this one, that came to the front: the one
// to paste into while this application's own windows have the focus. Main thread only.
class LastActiveApp final {
public:
    LastActiveApp(Workspace& workspace, MainQueue& queue);
    ~LastActiveApp();
    LastActiveApp(const LastActiveApp&) = delete;
    LastActiveApp& operator=(const LastActiveApp&) = delete;

    // Takes the application in front now (whatever it is), then follows activations.
    void start();
    void stop();

    const std::shared_ptr<RunningApplication>& app() const { return m_app; }
    // The application a paste should go to, asked for when the picker or the history window opens:
    // app(), or, when that one has exited, the ordinary application in front now. A process that
    // replaced it may have come to the front without an activation this tracker could tell apart
    // (the window server reuses a departed client's window ids).
    std::shared_ptr<RunningApplication> pasteTarget();
    // Called whenever app() changes, for views that show it.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void activated(const std::shared_ptr<RunningApplication>& application);
    // An ordinary application other than this one.
    bool canBeTarget(const RunningApplication& application) const;
    void setApp(std::shared_ptr<RunningApplication> application);

    Workspace& m_workspace;
    MainQueue& m_queue;
    std::shared_ptr<RunningApplication> m_app;
    std::optional<Workspace::ObserverID> m_observer;
    std::function<void()> m_onChange;
    Lifetime m_lifetime; // tasks posted by the observer check it, so none runs after the tracker is gone
};

} // namespace brimla
