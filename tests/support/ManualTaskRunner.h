#pragma once

#include "base/MainQueue.h"
#include "base/TaskRunner.h"

#include <cstddef>
#include <deque>
#include <utility>

namespace brimla::test {

// Holds background work until the test runs it; continuations go to the main queue.
class ManualTaskRunner final : public TaskRunner {
public:
    explicit ManualTaskRunner(MainQueue& queue) : m_queue(queue) {}
    void run(Work work) override { m_work.push_back(std::move(work)); }
    // Runs the waiting work (and work it starts) in order, posting each continuation.
    void runAll()
    {
        while (!m_work.empty()) {
            Work work = std::move(m_work.front());
            m_work.pop_front();
            if (Continuation next = work())
                m_queue.post(std::move(next));
        }
    }
    std::size_t waiting() const { return m_work.size(); }

private:
    MainQueue& m_queue;
    std::deque<Work> m_work;
};

} // namespace brimla::test
