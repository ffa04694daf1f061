#include "base/ManualMainQueue.h"

#include <algorithm>

namespace brimla {

namespace {

SystemTime::duration durationFromSeconds(double seconds)
{
    // Rounded, not truncated, so that 0.3 s is 300 ms exactly and deadlines add up as written.
    return std::chrono::round<SystemTime::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

SystemTime ManualClock::now() const
{
    const std::lock_guard lock(m_mutex);
    return m_now;
}

void ManualClock::set(SystemTime time)
{
    const std::lock_guard lock(m_mutex);
    m_now = time;
}

void ManualClock::advance(double seconds)
{
    const std::lock_guard lock(m_mutex);
    m_now += durationFromSeconds(seconds);
}

ManualMainQueue::ManualMainQueue(ManualClock& clock)
    : m_clock(clock), m_mainThread(std::this_thread::get_id())
{
}

void ManualMainQueue::post(Task task)
{
    // Due now, and after everything already due: earlier deadlines and smaller ids sort first.
    const SystemTime now = m_clock.now();
    const std::lock_guard lock(m_mutex);
    const Key key{now, m_nextID++};
    m_tasks.emplace(key, std::move(task));
    m_keys.emplace(key.second, key);
}

MainQueue::TimerID ManualMainQueue::postAfter(double seconds, Task task)
{
    // A negative delay would otherwise jump ahead of tasks that are already due.
    const SystemTime deadline = m_clock.now() + durationFromSeconds(std::max(seconds, 0.0));
    const std::lock_guard lock(m_mutex);
    const Key key{deadline, m_nextID++};
    m_tasks.emplace(key, std::move(task));
    m_keys.emplace(key.second, key);
    return key.second;
}

void ManualMainQueue::cancel(TimerID id)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_keys.find(id);
    if (found == m_keys.end())
        return;
    m_tasks.erase(found->second);
    m_keys.erase(found);
}

bool ManualMainQueue::isMainThread() const
{
    return std::this_thread::get_id() == m_mainThread;
}

std::size_t ManualMainQueue::runPending()
{
    std::size_t count = 0;
    Task task;
    SystemTime deadline;
    while (popDue(m_clock.now(), task, deadline)) {
        task();
        ++count;
    }
    return count;
}

void ManualMainQueue::advance(double seconds)
{
    const SystemTime target = m_clock.now() + durationFromSeconds(std::max(seconds, 0.0));
    Task task;
    SystemTime deadline;
    while (popDue(target, task, deadline)) {
        // Tasks that were already due keep the clock where it is; time never runs backwards.
        if (deadline > m_clock.now())
            m_clock.set(deadline);
        task();
    }
    if (target > m_clock.now())
        m_clock.set(target);
    runPending();
}

std::size_t ManualMainQueue::pendingCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

bool ManualMainQueue::popDue(SystemTime limit, Task& task, SystemTime& deadline)
{
    // The task leaves the queue before it runs, so it may post or cancel freely, itself included.
    const std::lock_guard lock(m_mutex);
    if (m_tasks.empty() || m_tasks.begin()->first.first > limit)
        return false;
    const auto first = m_tasks.begin();
    deadline = first->first.first;
    task = std::move(first->second);
    m_keys.erase(first->first.second);
    m_tasks.erase(first);
    return true;
}

} // namespace brimla
