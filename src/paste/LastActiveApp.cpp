/*
 * Keeps the application a paste should go to. start seeds it from the front application and
 * registers one activation observer. Activations that pass canBeTarget are applied on a later
 * main-queue turn, and pasteTarget swaps an exited target for an eligible front application. Every
 * change goes through setApp, which calls the onChange callback.
 */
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
    setApp(m_workspace.frontmostApplication());
    // A second start only reseeds, since the observer is registered once and activations are never
    // reported twice.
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

std::shared_ptr<RunningApplication> LastActiveApp::pasteTarget()
{
    if (m_app && m_app->isTerminated()) {
        auto front = m_workspace.frontmostApplication();
        // When the front application is not eligible, the exited application is still returned.
        if (front && canBeTarget(*front))
            setApp(std::move(front));
    }
    return m_app;
}

bool LastActiveApp::canBeTarget(const RunningApplication& application) const
{
    // Our own windows never become the target (an absent identifier is the empty one).
    return application.activationPolicy() == ActivationPolicy::regular &&
           application.bundleIdentifier().value_or("") != m_workspace.ownBundleIdentifier();
}

void LastActiveApp::activated(const std::shared_ptr<RunningApplication>& application)
{
    if (!application || !canBeTarget(*application))
        return;
    // The guard lets the queued task skip setApp if the tracker was destroyed before the task ran.
    auto guard = m_lifetime.guard();
    m_queue.post([this, guard, application] {
        if (!guard.expired())
            setApp(application);
    });
}

void LastActiveApp::setApp(std::shared_ptr<RunningApplication> application)
{
    m_app = std::move(application);
    if (m_onChange)
        m_onChange();
}

} // namespace brimla
