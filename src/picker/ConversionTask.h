#pragma once

#include "base/Lifetime.h"
#include "base/TaskRunner.h"
#include "convert/Converter.h"
#include "history/ClipboardSnapshot.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brimla {

// One background conversion of a picker target, shared by the controller and the actions that
// wait for it. Main thread only (the worker hands its result over through the main queue).
class ConversionTask final {
public:
    using Waiter = std::function<void(const Conversion&)>;

    bool isFinished() const { return m_result.has_value(); }
    const std::optional<Conversion>& result() const { return m_result; }

    // Calls `waiter` with the result once there is one; at once when there is one already.
    void whenFinished(Waiter waiter)
    {
        if (m_result)
            waiter(*m_result);
        else
            m_waiters.push_back(std::move(waiter));
    }

    void finish(Conversion conversion)
    {
        m_result = std::move(conversion);
        std::vector<Waiter> waiters;
        waiters.swap(m_waiters);
        for (auto& waiter : waiters)
            waiter(*m_result);
    }

private:
    std::optional<Conversion> m_result;
    std::vector<Waiter> m_waiters;
};

// The conversions of a window's entries, one per key (a picker target, a history item), run on the
// runner. A task dropped from the cache (cleared when the window closes) still finishes into the
// actions that hold it, but no longer lands here: `landed` runs only for the key's current task,
// and never once the cache is gone. Main thread only.
template <class Key> class ConversionCache final {
public:
    using Task = std::shared_ptr<ConversionTask>;
    using Landed = std::function<void(const Task&)>;

    explicit ConversionCache(TaskRunner& runner) : m_runner(runner) {}

    // The key's task, running or finished; nullptr when there is none.
    Task find(const Key& key) const
    {
        auto found = m_tasks.find(key);
        return found == m_tasks.end() ? nullptr : found->second;
    }
    bool contains(const Key& key) const { return m_tasks.count(key) > 0; }

    // Converts `input` on the runner as the key's task; `landed` runs on the main thread once it
    // has finished, if it is still the key's task then.
    Task start(const Key& key, ClipboardSnapshot input, Landed landed)
    {
        auto task = std::make_shared<ConversionTask>();
        m_tasks[key] = task;
        auto shared = std::make_shared<const ClipboardSnapshot>(std::move(input));
        m_runner.run([this, guard = m_lifetime.guard(), shared, task, key,
                      landed = std::move(landed)]() -> TaskRunner::Continuation {
            Conversion converted = Converter::convert(*shared);
            return [this, guard, task, key, landed, converted = std::move(converted)]() mutable {
                task->finish(std::move(converted));
                if (!guard.expired() && find(key) == task && landed)
                    landed(task);
            };
        });
        return task;
    }

    void erase(const Key& key) { m_tasks.erase(key); }
    void clear() { m_tasks.clear(); }

private:
    TaskRunner& m_runner;
    std::map<Key, Task> m_tasks;
    Lifetime m_lifetime; // the continuations check it
};

} // namespace brimla
