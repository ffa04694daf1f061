#pragma once

// What every fuzz target shares: the input as the types the parsers take, and a log that keeps
// quiet (the system log would turn every rejected input into a syscall and flood the journal).

#include "base/Bytes.h"
#include "base/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brimla::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

inline Bytes bytes(const std::uint8_t* data, std::size_t size)
{
    return Bytes(data, data + size);
}

// Messages are still formatted (that code runs too); only their delivery is dropped.
class DiscardingLogSink final : public LogSink {
public:
    void write(LogLevel, std::string_view, std::string_view) override {}
};

// Every target does this first (FuzzInitialize.cpp).
inline void silenceLog()
{
    static DiscardingLogSink sink;
    logging::setSink(&sink);
}

} // namespace brimla::fuzz
