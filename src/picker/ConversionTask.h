#pragma once

#include "convert/Converter.h"

#include <functional>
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

} // namespace brimla
