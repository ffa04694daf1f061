#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brimla::bench {

// A small fixed generator, so every run and every machine gets the same inputs.
class Numbers final {
public:
    std::uint32_t next(std::uint32_t bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33) % bound;
    }
    template <std::size_t N, typename T> const T& pick(const std::array<T, N>& from)
    {
        return from[next(static_cast<std::uint32_t>(N))];
    }

private:
    std::uint64_t m_state = 42;
};

} // namespace brimla::bench
