#pragma once

namespace brimla {

// The application's identifier: the system log's ident, the Secret Service schema of its keys, and
// its own identity among the running applications.
inline constexpr const char applicationID[] = "com.brimla.clipboard";

} // namespace brimla
