#pragma once

#include "base/Clock.h"

#include <memory>
#include <string>

namespace brimla {

// Formats a time relative to another in the abbreviated style ("5 min. ago", "in 2 hr."), in the
// largest calendar unit (year, month, week, day, hour, minute, second) that is not zero.
class RelativeDateFormatter final {
public:
    // An empty locale name means the process's default locale.
    explicit RelativeDateFormatter(const std::string& locale = {});
    ~RelativeDateFormatter();
    RelativeDateFormatter(const RelativeDateFormatter&) = delete;
    RelativeDateFormatter& operator=(const RelativeDateFormatter&) = delete;

    std::string format(SystemTime date, SystemTime now) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace brimla
