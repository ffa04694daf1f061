/*
 * Applications, and a workspace that notifies its observers on the main queue. activate() asks the
 * workspace, which after the set delay brings the application to the front, and that posts the
 * notification. Each posted task checks the workspace's lifetime guard and does nothing once the
 * workspace is gone.
 */
#include "adapters/fake/FakeWorkspace.h"

namespace brimla {

FakeRunningApplication::FakeRunningApplication(FakeWorkspace& workspace, Properties properties)
    : m_workspace(workspace), m_properties(std::move(properties))
{
}

void FakeRunningApplication::activate()
{
    // Counted even when the workspace ignores the request.
    ++m_activationRequests;
    m_workspace.activationRequested(*this);
}

FakeWorkspace::FakeWorkspace(MainQueue& queue, std::string ownIdentifier)
    : m_queue(queue), m_ownIdentifier(std::move(ownIdentifier))
{
}

Workspace::ObserverID FakeWorkspace::addActivationObserver(ActivationObserver observer)
{
    const ObserverID id = m_nextObserverID++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void FakeWorkspace::removeActivationObserver(ObserverID id)
{
    m_observers.erase(id);
}

std::shared_ptr<FakeRunningApplication>
FakeWorkspace::makeApplication(FakeRunningApplication::Properties properties)
{
    // The workspace keeps only a weak reference, so the test owns each application.
    auto app = std::make_shared<FakeRunningApplication>(*this, std::move(properties));
    m_applications.push_back(app);
    return app;
}

void FakeWorkspace::bringToFront(const std::shared_ptr<FakeRunningApplication>& app)
{
    // The frontmost application changes at once and only the notification waits for the queue;
    // nullptr notifies no one.
    m_frontmost = app;
    if (!app)
        return;
    std::shared_ptr<RunningApplication> activated = app;
    m_queue.post([this, guard = m_lifetime.guard(), activated] {
        if (guard.expired())
            return;
        // Copy: an observer may remove itself while being called.
        auto observers = m_observers;
        for (auto& [id, observer] : observers) {
            // Skips an observer that an earlier observer removed in the same round.
            if (m_observers.count(id))
                observer(activated);
        }
    });
}

void FakeWorkspace::activationRequested(FakeRunningApplication& app)
{
    // A negative delay or a terminated application means no activation.
    if (m_activationDelay < 0 || app.isTerminated())
        return;
    // Only an application made by this workspace and still alive can be activated.
    for (const auto& weak : m_applications) {
        auto candidate = weak.lock();
        if (candidate.get() != &app)
            continue;
        std::weak_ptr<FakeRunningApplication> target = candidate;
        m_queue.postAfter(m_activationDelay, [this, guard = m_lifetime.guard(), target] {
            if (guard.expired())
                return;
            // Checked again when the delay ends: an application terminated or released in the
            // meantime does not come to the front.
            if (auto activated = target.lock(); activated && !activated->isTerminated())
                bringToFront(activated);
        });
        return;
    }
}

} // namespace brimla
