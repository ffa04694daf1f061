#pragma once

#include "base/MainQueue.h"

#include <QObject>
#include <map>

namespace brimla {

// The main queue on Qt's event loop. Delayed tasks use precise timers: the paste routine's
// 0.08 s checks must not drift by the 5 % a coarse timer allows. A delayed task is a timer of this
// object, not a QTimer of its own: the clipboard poll books one every 0.5 s for as long as the
// application runs, and a QTimer per task meant an allocation and a deferred delete, which took
// a second pass of the event loop, on every tick.
class QtMainQueue final : public QObject, public MainQueue {
    Q_OBJECT
public:
    explicit QtMainQueue(QObject* parent = nullptr);
    ~QtMainQueue() override;

    void post(Task task) override;
    TimerID postAfter(double seconds, Task task) override;
    void cancel(TimerID id) override;
    bool isMainThread() const override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Delayed {
        int qtTimer;
        Task task;
    };

    // By our id, which is never reused (Qt reuses its timer ids, so a stale id could cancel a
    // newer task); the second map finds a task from Qt's id.
    std::map<TimerID, Delayed> m_delayed;
    std::map<int, TimerID> m_byQtTimer;
    TimerID m_nextID = 1;
};

} // namespace brimla
