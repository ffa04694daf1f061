#include "base/Log.h"

#include "base/ApplicationID.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <syslog.h>
#include <unistd.h>

namespace brimla {

namespace {

class SystemLogSink final : public LogSink {
public:
    // BRIMLA_LOG_STDERR=1 copies the lines to standard error also when it is not a terminal, for
    // tests and measurements that read them.
    SystemLogSink() : m_toTerminal(isatty(STDERR_FILENO) == 1 || std::getenv("BRIMLA_LOG_STDERR"))
    {
        openlog(applicationID, LOG_PID, LOG_USER);
    }

    void write(LogLevel level, std::string_view category, std::string_view message) override
    {
        std::string line;
        line.reserve(category.size() + message.size() + 3);
        line.append("[").append(category).append("] ").append(message);
        syslog(priority(level), "%s", line.c_str());
        if (m_toTerminal) {
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }

private:
    static int priority(LogLevel level)
    {
        switch (level) {
        case LogLevel::debug:
            return LOG_DEBUG;
        case LogLevel::info:
            return LOG_INFO;
        case LogLevel::error:
            return LOG_ERR;
        }
        return LOG_ERR;
    }

    bool m_toTerminal;
};

// One lock for swapping the sink and for writing, so lines from several threads never interleave
// and a sink that is being replaced is not written to afterwards.
std::mutex sinkMutex;
LogSink* installedSink = nullptr; // nullptr: the system log

void send(LogLevel level, const std::string& category, const char* format, va_list arguments)
{
    std::string message;
    va_list sizing;
    va_copy(sizing, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length > 0) {
        message.resize(static_cast<std::size_t>(length));
        // vsnprintf writes a terminating zero, which std::string has room for at size().
        std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    }

    const std::lock_guard lock(sinkMutex);
    if (installedSink) {
        installedSink->write(level, category, message);
    } else {
        // Opened on first use so that a process that never logs never calls openlog().
        static SystemLogSink systemLog;
        systemLog.write(level, category, message);
    }
}

} // namespace

void Logger::debug(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    send(LogLevel::debug, m_category, format, arguments);
    va_end(arguments);
}

void Logger::info(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    send(LogLevel::info, m_category, format, arguments);
    va_end(arguments);
}

void Logger::error(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    send(LogLevel::error, m_category, format, arguments);
    va_end(arguments);
}

namespace logging {

LogSink* setSink(LogSink* sink)
{
    const std::lock_guard lock(sinkMutex);
    LogSink* previous = installedSink;
    installedSink = sink;
    return previous;
}

} // namespace logging

} // namespace brimla
