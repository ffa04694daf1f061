/*
 * Work runs on the background workers, and its returned continuation runs on the main queue unless
 * it is empty.
 */
#include "base/TaskRunner.h"

#include "base/BackgroundWorkers.h"

namespace brimla {

void WorkerTaskRunner::run(Work work)
{
    m_workers.run<Continuation>(m_queue, std::move(work), [](Continuation next) {
        if (next)
            next();
    });
}

} // namespace brimla
