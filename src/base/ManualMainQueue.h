#pragma once

// A deterministic main queue and clock for tests: time moves only when the test advances it, and
// delayed tasks run in deadline order (posting order for equal deadlines) as time passes them.

#include "base/Clock.h"
#include "base/MainQueue.h"

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brimla {

class ManualClock final : public Clock {
public:
    explicit ManualClock(SystemTime start = timeFromSecondsSince1970(1'800'000'000.0)) : m_now(start) {}

    SystemTime now() const override;
    void set(SystemTime time);
    void advance(double seconds);

private:
    mutable std::mutex m_mutex;
    SystemTime m_now;
};

class ManualMainQueue final : public MainQueue {
public:
    explicit ManualMainQueue(ManualClock& clock);

    void post(Task task) override;
    TimerID postAfter(double seconds, Task task) override;
    void cancel(TimerID id) override;
    bool isMainThread() const override;

    // Runs the tasks that are due now, including those they post for now. Returns how many ran.
    std::size_t runPending();
    // Moves the clock forward, stopping at each deadline on the way to run what is due.
    void advance(double seconds);
    // Number of tasks waiting, immediate and delayed.
    std::size_t pendingCount() const;

private:
    using Key = std::pair<SystemTime, TimerID>; // deadline, then posting order
    // Takes out the first task whose deadline is at or before `limit`.
    bool popDue(SystemTime limit, Task& task, SystemTime& deadline);

    ManualClock& m_clock;
    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::map<Key, Task> m_tasks;
    std::map<TimerID, Key> m_keys;
    TimerID m_nextID = 1;
};

} // namespace brimla
