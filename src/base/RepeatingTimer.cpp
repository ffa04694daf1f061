#include "base/RepeatingTimer.h"

#include <stdexcept>

namespace brimla {

RepeatingTimer::RepeatingTimer(MainQueue& queue, double intervalSeconds, MainQueue::Task tick)
    : m_queue(queue), m_interval(intervalSeconds), m_tick(std::move(tick))
{
    // A zero interval would fire forever without letting time pass.
    if (!(m_interval > 0))
        throw std::invalid_argument("a repeating timer needs a positive interval");
    schedule();
}

RepeatingTimer::~RepeatingTimer()
{
    stop();
}

void RepeatingTimer::stop()
{
    if (m_pending != 0)
        m_queue.cancel(m_pending);
    m_pending = 0;
}

void RepeatingTimer::schedule()
{
    m_pending = m_queue.postAfter(m_interval, [this] {
        // The next tick is booked first so that a tick which stops or destroys this timer
        // cancels it; the copy keeps the callable alive if the tick destroys this timer.
        schedule();
        const MainQueue::Task tick = m_tick;
        tick();
    });
}

} // namespace brimla
