#pragma once

#include "base/MainQueue.h"

namespace brimla {

// A repeating timer on the main queue. Destroying or stopping it cancels the next tick, so an
// owner that holds its timer by value is never called after it is gone.
class RepeatingTimer final {
public:
    RepeatingTimer(MainQueue& queue, double intervalSeconds, MainQueue::Task tick);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Cancels the next tick for good; a tick may stop its own timer.
    void stop();

    double interval() const { return m_interval; }

private:
    void schedule();

    MainQueue& m_queue;
    double m_interval;
    MainQueue::Task m_tick;
    MainQueue::TimerID m_pending = 0;
};

} // namespace brimla
