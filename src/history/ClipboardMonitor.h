#pragma once

#include "base/Bytes.h"
#include "base/Clock.h"
#include "base/MainQueue.h"
#include "base/RepeatingTimer.h"
#include "history/ClipboardContentType.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace brimla {

class HistoryStore;
class Pasteboard;
class RunningApplication;
class UserSettings;
class Workspace;

// Turns changes of the clipboard into history records. It polls the change count twice a second
// on the main queue; a change is recorded unless this application caused it, a password manager
// put it there or was in front when it was put there, or the content is marked confidential. Lives
// on the main thread.
class ClipboardMonitor final {
public:
    // Reads the main page of a web archive as HTML text; none when it cannot.
    using WebArchiveReader = std::function<std::optional<std::string>(const Bytes&)>;

    struct Services {
        Pasteboard& pasteboard;
        Workspace& workspace;
        UserSettings& settings;
        MainQueue& queue;
        const Clock& clock;
    };

    static constexpr double pollInterval = 0.5;
    static constexpr std::size_t flavourCap = 1'000'000;

    explicit ClipboardMonitor(Services services, WebArchiveReader webArchiveReader = {});
    ~ClipboardMonitor();
    ClipboardMonitor(const ClipboardMonitor&) = delete;
    ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

    // Applications whose copies are never recorded; fixed.
    static const std::set<std::string, std::less<>>& excludedBundleIDs();

    // Set right before a write of this application's own that must not become a record: the next
    // observed change is skipped. A flag, not a counter.
    bool suppressNextChange = false;

    // Called after each change the monitor made to the store (a copy recorded, old records
    // trimmed), so that what shows the history can read it again.
    std::function<void()> onStoreChanged;

    // The store records go to; none means nothing is recorded.
    void setStore(HistoryStore* store) { m_store = store; }
    HistoryStore* store() const { return m_store; }

    // Starts polling from the current change count, so what is on the clipboard now is not
    // recorded. Does nothing while running. Polls come every 0.5 s from the start; when the
    // pasteboard tells of its changes, a poll that could only find the count unchanged is skipped,
    // so an idle clipboard costs no wake-ups, and a change is still seen at the next poll.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    long lastChangeCount() const { return m_lastChangeCount; }
    // Takes the clipboard's present change count as seen, so that nothing up to it is recorded: for
    // an own sequence of writes that moves the count more than once (a copy and its undoing).
    void setLastChangeCount(long changeCount) { m_lastChangeCount = changeCount; }

    // One poll.
    void check();
    // Records text content, reusing the record that already holds the same text.
    void insert(ClipboardContentType kind, const std::optional<std::string>& textContent,
                const std::optional<Bytes>& imageData, const std::optional<Bytes>& rtfData,
                const std::optional<Bytes>& htmlData, const std::optional<std::string>& appName);
    // Deletes the oldest records beyond "maxHistoryItems" (0 or less: no limit).
    void enforceLimit();
    // The bytes unchanged, or none (logged) when they exceed the flavour cap.
    std::optional<Bytes> capped(std::optional<Bytes> data, std::string_view flavour) const;
    // The clipboard's HTML as UTF-8 bytes: the HTML flavour, else a web archive's main page.
    std::optional<Bytes> htmlData(const Pasteboard& pasteboard) const;

private:
    // Whether the application is a listed password manager; none is not.
    static bool isExcluded(const RunningApplication* application);
    bool isConfidential() const;
    void saveIgnoringFailure();
    // Books one poll at the next 0.5 s mark after the start, unless one is booked already.
    void bookPoll();
    void poll();

    Services m_services;
    WebArchiveReader m_webArchiveReader;
    bool m_running = false;
    std::unique_ptr<RepeatingTimer> m_timer; // when the pasteboard cannot tell of changes
    double m_pollOrigin = 0;                 // when the pasteboard can: the first poll's mark
    MainQueue::TimerID m_bookedPoll = 0;
    long m_lastChangeCount = 0;
    HistoryStore* m_store = nullptr;
};

} // namespace brimla
