#pragma once

#include "base/MainQueue.h"

#include <functional>

namespace brimla {

class BackgroundWorkers;

// Runs work off the main thread. The work returns what is to happen next on the main thread,
// which the runner posts to the main queue. A seam, so that tests decide when background work runs.
//
// Work is never stopped once given. Whether its result is still wanted is decided on the main
// thread, when the continuation runs: it holds its owner weakly (`Lifetime`) and checks that its
// task is still the one the owner waits for (the task identity: a `CurrentTask`, or the task
// object itself where the owner keeps one, as the picker keeps its conversions); when either check
// fails it does nothing.
class TaskRunner {
public:
    using Continuation = std::function<void()>;
    using Work = std::function<Continuation()>;

    virtual ~TaskRunner() = default;
    virtual void run(Work work) = 0;
};

// On worker threads; a continuation is dropped once the workers shut down. Workers limited to one
// thread run the work one piece at a time, in order.
class WorkerTaskRunner final : public TaskRunner {
public:
    WorkerTaskRunner(BackgroundWorkers& workers, MainQueue& queue) : m_workers(workers), m_queue(queue) {}
    void run(Work work) override;

private:
    BackgroundWorkers& m_workers;
    MainQueue& m_queue;
};

} // namespace brimla
