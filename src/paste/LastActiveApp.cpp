#include "paste/LastActiveApp.h"

namespace brimla {

LastActiveApp::LastActiveApp(Workspace& workspace, MainQueue& queue) : m_workspace(workspace), m_queue(queue)
{
}

LastActiveApp::~LastActiveApp()
{
    stop();
}

void LastActiveApp::start()
{
    m_app = m_workspace.frontmostApplication();
    if (m_onChange)
        m_onChange();
    if (m_observer)
        return;
    m_observer = m_workspace.addActivationObserver(
        [this](const std::shared_ptr<RunningApplication>& application) { activated(application); });
}

void LastActiveApp::stop()
{
    if (!m_observer)
        return;
    m_workspace.removeActivationObserver(*m_observer);
    m_observer.reset();
}

void LastActiveApp::activated(const std::shared_ptr<RunningApplication>& application)
{
    if (!application || application->activationPolicy() != ActivationPolicy::regular)
        return;
    // Our own windows never become the target (an absent identifier is the empty one).
    if (application->bundleIdentifier().value_or("") == m_workspace.ownBundleIdentifier())
        return;
    auto guard = m_lifetime.guard();
    m_queue.post([this, guard, application] {
        if (guard.expired())
            return;
        m_app = application;
        if (m_onChange)
            m_onChange();
    });
}

} // namespace brimla
