#pragma once

#include "base/ApplicationID.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "platform/Workspace.h"

#include <map>
#include <memory>
#include <vector>

namespace brimla {

class FakeWorkspace;

// A running application whose properties the test sets.
class FakeRunningApplication final : public RunningApplication {
public:
    struct Properties {
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> localizedName;
        int processIdentifier = 0;
        ActivationPolicy activationPolicy = ActivationPolicy::regular;
        std::uint64_t windowIdentifier = 0;
    };

    FakeRunningApplication(FakeWorkspace& workspace, Properties properties);

    std::optional<std::string> bundleIdentifier() const override { return m_properties.bundleIdentifier; }
    std::optional<std::string> localizedName() const override { return m_properties.localizedName; }
    int processIdentifier() const override { return m_properties.processIdentifier; }
    std::uint64_t windowIdentifier() const override { return m_properties.windowIdentifier; }
    ActivationPolicy activationPolicy() const override { return m_properties.activationPolicy; }
    bool isTerminated() const override { return m_terminated; }
    void activate() override;

    void setTerminated(bool terminated) { m_terminated = terminated; }
    int activationRequests() const { return m_activationRequests; }

private:
    FakeWorkspace& m_workspace;
    Properties m_properties;
    bool m_terminated = false;
    int m_activationRequests = 0;
};

// Applications coming to the front as the test says. Activation notifications are posted on the
// main queue, as the real workspace delivers them.
class FakeWorkspace final : public Workspace {
public:
    explicit FakeWorkspace(MainQueue& queue, std::string ownIdentifier = applicationID);

    std::shared_ptr<RunningApplication> frontmostApplication() override { return m_frontmost; }
    ObserverID addActivationObserver(ActivationObserver observer) override;
    void removeActivationObserver(ObserverID id) override;
    std::string ownBundleIdentifier() const override { return m_ownIdentifier; }
    // The owner set by setClipboardOwner, with the application in front now.
    ClipboardOrigin clipboardOrigin(std::uint64_t ownerIdentifier) override
    {
        (void)ownerIdentifier;
        return {m_clipboardOwner, m_frontmost};
    }

    // The application that put the clipboard's content there (nullptr: unknown).
    void setClipboardOwner(std::shared_ptr<RunningApplication> owner) { m_clipboardOwner = std::move(owner); }
    std::shared_ptr<FakeRunningApplication> makeApplication(FakeRunningApplication::Properties properties);
    // This application comes to the front (nullptr: nothing is in front); observers hear of it.
    void bringToFront(const std::shared_ptr<FakeRunningApplication>& app);
    // How an application answers activate(): it comes to the front after this many seconds,
    // or never when negative.
    void setActivationDelay(double seconds) { m_activationDelay = seconds; }
    int observerCount() const { return static_cast<int>(m_observers.size()); }

private:
    friend class FakeRunningApplication;
    void activationRequested(FakeRunningApplication& app);

    MainQueue& m_queue;
    std::string m_ownIdentifier;
    std::shared_ptr<RunningApplication> m_frontmost;
    std::shared_ptr<RunningApplication> m_clipboardOwner;
    std::vector<std::weak_ptr<FakeRunningApplication>> m_applications;
    std::map<ObserverID, ActivationObserver> m_observers;
    ObserverID m_nextObserverID = 1;
    double m_activationDelay = 0.0;
    Lifetime m_lifetime; // posted notifications and activations check it
};

} // namespace brimla
