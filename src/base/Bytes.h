#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimla {

// Raw flavour data as it travels between the pasteboard, the store and the converters.
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesFromString(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline std::string stringFromBytes(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace brimla
