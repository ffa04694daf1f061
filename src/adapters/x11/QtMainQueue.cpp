#include "adapters/x11/QtMainQueue.h"

#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace brimla {

QtMainQueue::QtMainQueue(QObject* parent) : QObject(parent) {}

QtMainQueue::~QtMainQueue() = default; // QObject kills the timers it still has

void QtMainQueue::post(Task task)
{
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

MainQueue::TimerID QtMainQueue::postAfter(double seconds, Task task)
{
    const int milliseconds = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
    const int qtTimer = startTimer(milliseconds, Qt::PreciseTimer);
    if (qtTimer == 0)
        return 0; // no event loop on this thread; nothing will run
    const TimerID id = m_nextID++;
    m_delayed.emplace(id, Delayed{qtTimer, std::move(task)});
    m_byQtTimer.emplace(qtTimer, id);
    return id;
}

void QtMainQueue::cancel(TimerID id)
{
    const auto it = m_delayed.find(id);
    if (it == m_delayed.end())
        return;
    killTimer(it->second.qtTimer);
    m_byQtTimer.erase(it->second.qtTimer);
    m_delayed.erase(it);
}

void QtMainQueue::timerEvent(QTimerEvent* event)
{
    const auto byQt = m_byQtTimer.find(event->timerId());
    if (byQt == m_byQtTimer.end())
        return;
    const auto it = m_delayed.find(byQt->second);
    // Forget the task before running it: it may post or cancel others, this one included.
    killTimer(event->timerId());
    m_byQtTimer.erase(byQt);
    const Task task = std::move(it->second.task);
    m_delayed.erase(it);
    task();
}

bool QtMainQueue::isMainThread() const
{
    return QThread::currentThread() == thread();
}

} // namespace brimla
