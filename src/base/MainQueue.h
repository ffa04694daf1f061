#pragma once

#include <cstdint>
#include <functional>

namespace brimla {

// The main thread's queue: everything that touches the pasteboard, the store, timers or views
// runs here. post() may be called from any thread; the rest only on the main thread.
class MainQueue {
public:
    using Task = std::function<void()>;
    using TimerID = std::uint64_t;

    virtual ~MainQueue() = default;

    // Runs the task on the main thread after the tasks already posted.
    virtual void post(Task task) = 0;
    // Runs the task on the main thread once `seconds` have passed; the id cancels it.
    virtual TimerID postAfter(double seconds, Task task) = 0;
    // Forgets a delayed task that has not run yet; unknown or finished ids are ignored.
    virtual void cancel(TimerID id) = 0;
    // True on the thread that runs the queue.
    virtual bool isMainThread() const = 0;
};

} // namespace brimla
