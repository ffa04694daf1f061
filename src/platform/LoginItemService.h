#pragma once

#include "base/Result.h"

namespace brimla {

// Whether the application starts when the user logs in. Main thread only.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    // Read from where the desktop keeps it, each time: the user may change it elsewhere.
    virtual bool isEnabled() const = 0;
    virtual Status enable() = 0;
    virtual Status disable() = 0;
};

} // namespace brimla
