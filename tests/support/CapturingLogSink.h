#pragma once

#include "base/Log.h"

#include <string>
#include <vector>

namespace brimla::test {

// Collects log lines while it exists, instead of sending them to the system log.
class CapturingLogSink final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string category;
        std::string message;
    };

    CapturingLogSink();
    ~CapturingLogSink() override;

    void write(LogLevel level, std::string_view category, std::string_view message) override;
    const std::vector<Line>& lines() const { return m_lines; }
    // True when some line of that category has exactly this message.
    bool contains(std::string_view category, std::string_view message) const;

private:
    LogSink* m_previous = nullptr;
    std::vector<Line> m_lines;
};

} // namespace brimla::test
