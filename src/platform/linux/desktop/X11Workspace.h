#pragma once

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "platform/Workspace.h"
#include "platform/linux/files/DesktopEntries.h"

#include <cstdint>
#include <map>
#include <memory>

namespace brimla {

class X11Connection;

// Applications and the one in front, from the window manager's EWMH properties: the active window
// (_NET_ACTIVE_WINDOW on the root window) and, for a window, its process (_NET_WM_PID), its class
// (WM_CLASS, matched to a desktop entry for the id and name) and its type. Main thread only.
class X11Workspace final : public Workspace {
public:
    // ownIdentifier names this application's own windows.
    X11Workspace(MainQueue& queue, std::string ownIdentifier);
    ~X11Workspace() override;

    bool isConnected() const;
    std::shared_ptr<RunningApplication> frontmostApplication() override;
    ObserverID addActivationObserver(ActivationObserver observer) override;
    void removeActivationObserver(ObserverID id) override;
    std::string ownBundleIdentifier() const override { return m_ownIdentifier; }

    // The application a top-level window belongs to; nullptr when the window is gone.
    std::shared_ptr<RunningApplication> applicationForWindow(std::uint32_t window);

private:
    void activeWindowChanged();

    MainQueue& m_queue;
    std::string m_ownIdentifier;
    std::shared_ptr<X11Connection> m_x11;
    DesktopEntries m_desktopEntries;
    std::map<ObserverID, ActivationObserver> m_observers;
    ObserverID m_nextObserverID = 1;
    std::uint32_t m_lastActiveWindow = 0;
    int m_lastActivePID = 0;
    Lifetime m_lifetime; // posted notifications check it, so none runs after the workspace is gone
};

} // namespace brimla
