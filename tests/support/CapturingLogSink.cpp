/*
 * Installs itself as the log sink when built, keeping the sink it replaced, and puts that one back
 * when destroyed, so nested sinks must go in reverse order; lines are kept in the order written.
 */
#include "support/CapturingLogSink.h"

namespace brimla::test {

CapturingLogSink::CapturingLogSink() : m_previous(logging::setSink(this)) {}

CapturingLogSink::~CapturingLogSink()
{
    logging::setSink(m_previous);
}

void CapturingLogSink::write(LogLevel level, std::string_view category, std::string_view message)
{
    m_lines.push_back({level, std::string(category), std::string(message)});
}

bool CapturingLogSink::contains(std::string_view category, std::string_view message) const
{
    for (const Line& line : m_lines) {
        if (line.category == category && line.message == message)
            return true;
    }
    return false;
}

} // namespace brimla::test
