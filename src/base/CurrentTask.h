#pragma once

#include <cstdint>

namespace brimla {

// The identity of the task an owner waits for, so that a result arriving late (from a task started
// for an earlier choice, or before a cancel) can tell that it is no longer wanted. Main thread only.
class CurrentTask final {
public:
    using ID = std::uint64_t;

    // A new task: from now on it is the one waited for, and every earlier one is not.
    ID start() { return ++m_current; }
    // No task is waited for any more.
    void cancel() { ++m_current; }
    // The task waited for now, for work that belongs to it without being a task of its own.
    ID current() const { return m_current; }
    bool isCurrent(ID task) const { return task == m_current; }

private:
    ID m_current = 0;
};

} // namespace brimla
