#pragma once

#include <chrono>

namespace brimla {

using SystemTime = std::chrono::system_clock::time_point;

// Wall-clock time, a seam so that tests decide what "now" is.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SystemTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemTime now() const override { return std::chrono::system_clock::now(); }
};

// Seconds since 1970-01-01 UTC, with fractions.
inline double secondsSince1970(SystemTime time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

inline SystemTime timeFromSecondsSince1970(double seconds)
{
    return SystemTime(
        std::chrono::duration_cast<SystemTime::duration>(std::chrono::duration<double>(seconds)));
}

} // namespace brimla
