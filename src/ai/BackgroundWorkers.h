#pragma once

#include "base/MainQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brimla {

// Threads for work that must not hold up the main thread, such as AI requests. A new thread
// starts whenever every existing one is busy, so any number of tasks run at once; idle threads
// wait for the next task. Results go back through the main queue.
class BackgroundWorkers final {
public:
    BackgroundWorkers() = default;
    // Shuts down.
    ~BackgroundWorkers();
    BackgroundWorkers(const BackgroundWorkers&) = delete;
    BackgroundWorkers& operator=(const BackgroundWorkers&) = delete;

    // Runs `work` on a worker thread, then posts `deliver` with its result to `resultQueue`,
    // unless shutdown has begun by then. The queue must outlive these workers.
    template <typename Result>
    void run(MainQueue& resultQueue, std::function<Result()> work, std::function<void(Result)> deliver)
    {
        start([this, &resultQueue, work = std::move(work), deliver = std::move(deliver)] {
            auto result = std::make_shared<Result>(work());
            if (m_stopping.load())
                return;
            resultQueue.post([deliver, result] { deliver(std::move(*result)); });
        });
    }

    // Raises stopping(), drops the tasks not started, and waits for the running ones, whose
    // results are not delivered. Not to be called from a worker thread.
    void shutdown();
    // True once shutdown has begun: long work (a request in flight) ends early when it sees it.
    const std::atomic<bool>& stopping() const { return m_stopping; }
    // Threads started so far.
    std::size_t threadCount() const;

private:
    void start(std::function<void()> task);
    void workLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    std::atomic<bool> m_stopping{false};
};

} // namespace brimla
