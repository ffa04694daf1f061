#pragma once

#include "base/MainQueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace brimla {

// Runs recognition work away from the main thread, one piece at a time and in order, so the
// recognisers' models are only ever used by one thread. The work returns what is to happen next
// on the main thread. A seam: tests decide when the work runs.
class RecognitionRunner {
public:
    using Continuation = std::function<void()>;
    using Work = std::function<Continuation()>;

    virtual ~RecognitionRunner() = default;
    virtual void run(Work work) = 0;
};

// One worker thread, started on first use; its continuations are posted to the main queue. Work
// not started when it is destroyed is dropped; running work is waited for, and its continuation
// dropped. The queue must outlive it.
class ThreadRecognitionRunner final : public RecognitionRunner {
public:
    explicit ThreadRecognitionRunner(MainQueue& queue) : m_queue(queue) {}
    ~ThreadRecognitionRunner() override;
    ThreadRecognitionRunner(const ThreadRecognitionRunner&) = delete;
    ThreadRecognitionRunner& operator=(const ThreadRecognitionRunner&) = delete;

    void run(Work work) override;

private:
    void workLoop();

    MainQueue& m_queue;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Work> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace brimla
