#pragma once

#include "adapters/linux/files/DesktopEntries.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace brimla {

class X11Connection;

// Applications and the one in front, from the window manager's EWMH properties: the active window
// (_NET_ACTIVE_WINDOW on the root window) and, for a window, its process (_NET_WM_PID), its class
// (WM_CLASS, matched to a desktop entry for the id and name) and its type. Main thread only.
//
// It also hears (XFixes) each time CLIPBOARD changes hands, on the same connection and so in the
// server's order with the changes of the active window: the application in front at a copy is the
// one that was active when the copy happened, however soon the focus moved on afterwards.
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
    // For an owner window seen taking CLIPBOARD: as it was at that moment. Otherwise the owner as
    // it is now and the application in front now.
    ClipboardOrigin clipboardOrigin(std::uint64_t ownerIdentifier) override;

    // The application a top-level window belongs to; nullptr when the window is gone.
    std::shared_ptr<RunningApplication> applicationForWindow(std::uint32_t window);

    // The application of a window that owns a selection. Toolkits own selections through a hidden
    // window without a class, so it is the application of a top-level window of the same X client
    // or process; for a process without any such window, one named after its command.
    std::shared_ptr<RunningApplication> applicationOwning(std::uint32_t window);

private:
    struct Takeover {
        std::uint32_t owner = 0;
        ClipboardOrigin origin;
    };

    void activeWindowChanged();
    void watchClipboard();
    void clipboardTaken(std::uint32_t owner);
    std::shared_ptr<RunningApplication> applicationOfProcess(std::uint32_t window, int pid);

    MainQueue& m_queue;
    std::string m_ownIdentifier;
    std::shared_ptr<X11Connection> m_x11;
    DesktopEntries m_desktopEntries;
    std::map<ObserverID, ActivationObserver> m_observers;
    ObserverID m_nextObserverID = 1;
    std::uint32_t m_lastActiveWindow = 0;
    int m_lastActivePID = 0;
    std::uint32_t m_activeWindow = 0;    // as of the events handled so far; None too
    std::uint8_t m_xfixesFirstEvent = 0; // 0: the server does not tell of owner changes
    std::deque<Takeover> m_takeovers;    // the latest few, newest last
    Lifetime m_lifetime; // posted notifications check it, so none runs after the workspace is gone
};

} // namespace brimla
