#pragma once

#include <cstdint>

namespace brimla::bench {

// Heap allocations made by this process so far (operator new is counted in this binary).
std::uint64_t allocationCount();

} // namespace brimla::bench
