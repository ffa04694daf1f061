#pragma once

#include "base/MainQueue.h"

#include <QObject>
#include <map>

class QTimer;

namespace brimla {

// The main queue on Qt's event loop. Delayed tasks use precise timers: the paste routine's
// 0.08 s checks must not drift by the 5 % a coarse timer allows.
class QtMainQueue final : public QObject, public MainQueue {
    Q_OBJECT
public:
    explicit QtMainQueue(QObject* parent = nullptr);
    ~QtMainQueue() override;

    void post(Task task) override;
    TimerId postAfter(double seconds, Task task) override;
    void cancel(TimerId id) override;
    bool isMainThread() const override;

private:
    std::map<TimerId, QTimer*> m_timers;
    TimerId m_nextId = 1;
};

} // namespace brimla
