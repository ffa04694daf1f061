/*
 * Runs tasks on the event loop of the thread this object lives in. post queues a task through a
 * queued invocation, postAfter starts a single-shot precise timer under a new, increasing id, and
 * cancel stops it. m_timers holds only timers that have neither fired nor been cancelled, so
 * cancelling an id that already ran does nothing.
 */
#include "platform/linux/QtMainQueue.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace brimla {

QtMainQueue::QtMainQueue(QObject* parent) : QObject(parent) {}

QtMainQueue::~QtMainQueue()
{
    // Timers still pending here are deleted, and their tasks never run.
    for (auto& [id, timer] : m_timers)
        delete timer;
}

void QtMainQueue::post(Task task)
{
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

MainQueue::TimerId QtMainQueue::postAfter(double seconds, Task task)
{
    const TimerId id = m_nextId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)] {
        // Forget the timer before running: the task may post or cancel others.
        if (auto it = m_timers.find(id); it != m_timers.end()) {
            // deleteLater, because this runs inside the timer's own timeout signal.
            it->second->deleteLater();
            m_timers.erase(it);
        }
        task();
    });
    m_timers.emplace(id, timer);
    // Negative delays become 0; 0.08 s rounds to 80 ms.
    timer->start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0)));
    return id;
}

void QtMainQueue::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

bool QtMainQueue::isMainThread() const
{
    return QThread::currentThread() == thread();
}

} // namespace brimla
