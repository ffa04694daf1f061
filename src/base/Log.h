#pragma once

// Logging to the system log (ident "com.brimla.clipboard", the category in each line) and to
// standard error when it is a terminal. Tests replace the sink to read what was logged.

#include <string>
#include <string_view>
#include <utility>

namespace brimla {

enum class LogLevel { debug, info, error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view category, std::string_view message) = 0;
};

class Logger final {
public:
    explicit Logger(std::string category) : m_category(std::move(category)) {}

    void debug(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const std::string& category() const { return m_category; }

private:
    std::string m_category;
};

namespace logging {
// Replaces the process-wide sink; nullptr restores the system log. Returns the previous sink.
LogSink* setSink(LogSink* sink);
} // namespace logging

} // namespace brimla
