#pragma once

#include "base/MainQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brimla {

// Threads for work that must not hold up the main thread. A new thread starts whenever every
// existing one is busy, up to `maxThreads`; idle threads wait for the next task, and tasks start in
// the order they were given. With one thread the tasks run one at a time, in order, all on that
// thread (the recognisers' models need that). Results go back through the main queue.
class BackgroundWorkers final {
public:
    static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

    // `maxThreads` is at least one.
    explicit BackgroundWorkers(std::size_t maxThreads = unlimited);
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
            postUnlessStopping(resultQueue, [deliver, result] { deliver(std::move(*result)); });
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
    // Under the lock, so that once shutdown() has begun nothing more reaches the queue.
    void postUnlessStopping(MainQueue& queue, MainQueue::Task task);

    const std::size_t m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    std::atomic<bool> m_stopping{false};
};

} // namespace brimla
