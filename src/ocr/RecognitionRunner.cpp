/*
 * Queues recognition work for one worker thread that is started lazily. The thread runs each piece
 * outside the lock and posts its continuation to the main queue unless the runner is being
 * destroyed.
 */
#include "ocr/RecognitionRunner.h"

namespace brimla {

ThreadRecognitionRunner::~ThreadRecognitionRunner()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_work.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ThreadRecognitionRunner::run(Work work)
{
    {
        const std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { workLoop(); });
    }
    m_wake.notify_one();
}

void ThreadRecognitionRunner::workLoop()
{
    for (;;) {
        Work work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            if (m_stopping)
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        Continuation next = work();
        const std::lock_guard lock(m_mutex);
        // Checked under the lock, so once the destructor has set the flag no continuation reaches
        // the queue.
        if (!m_stopping && next)
            m_queue.post(std::move(next));
    }
}

} // namespace brimla
