/*
 * A thread pool that grows on demand. start() queues tasks under one mutex and adds a thread only
 * when queued tasks outnumber idle ones. Worker threads take tasks in order and run them unlocked,
 * and shutdown() stops the pool, clears the queue and joins the threads.
 */
#include "base/BackgroundWorkers.h"

namespace brimla {

BackgroundWorkers::BackgroundWorkers(std::size_t maxThreads) : m_maxThreads(maxThreads) {}

BackgroundWorkers::~BackgroundWorkers()
{
    shutdown();
}

void BackgroundWorkers::start(std::function<void()> task)
{
    const std::lock_guard lock(m_mutex);
    if (m_stopping.load())
        return;
    m_tasks.push_back(std::move(task));
    // An idle thread takes it; when the waiting tasks outnumber the idle threads, one more starts
    // while there is room for it.
    if (m_idle > 0)
        m_wake.notify_one();
    // m_idle still counts a notified thread until it wakes, so it is compared with the queue
    // length: with one idle thread and two queued tasks, a second thread starts.
    if (m_idle < m_tasks.size() && m_threads.size() < m_maxThreads)
        m_threads.emplace_back([this] { workLoop(); });
}

void BackgroundWorkers::postUnlessStopping(MainQueue& queue, MainQueue::Task task)
{
    const std::lock_guard lock(m_mutex);
    if (!m_stopping.load())
        queue.post(std::move(task));
}

void BackgroundWorkers::workLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping.load() || !m_tasks.empty(); });
        --m_idle;
        if (m_stopping.load())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr; // release what the task holds before waiting again
        lock.lock();
    }
}

void BackgroundWorkers::shutdown()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping.store(true);
        m_tasks.clear();
        // Joined outside the lock, since each waking worker must take the mutex to see m_stopping
        // and return.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

std::size_t BackgroundWorkers::threadCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_threads.size();
}

} // namespace brimla
