#pragma once

#include "base/MainQueue.h"

#include <functional>

namespace brimla {

class BackgroundWorkers;

// Runs work off the main thread. The work returns what is to happen next on the main thread,
// which the runner posts to the main queue. A seam, so that tests decide when background work runs.
class TaskRunner {
public:
    using Continuation = std::function<void()>;
    using Work = std::function<Continuation()>;

    virtual ~TaskRunner() = default;
    virtual void run(Work work) = 0;
};

// On worker threads; a continuation is dropped once the workers shut down.
class WorkerTaskRunner final : public TaskRunner {
public:
    WorkerTaskRunner(BackgroundWorkers& workers, MainQueue& queue) : m_workers(workers), m_queue(queue) {}
    void run(Work work) override;

private:
    BackgroundWorkers& m_workers;
    MainQueue& m_queue;
};

} // namespace brimla
