#pragma once

#include "platform/Accessibility.h"

namespace brimla {

// X11 has no permission gate for reading other windows' selections or posting keys, so this
// process is always trusted; the selected text is the PRIMARY selection.
class QtAccessibility final : public Accessibility {
public:
    bool isTrusted() const override { return true; }
    std::optional<std::string> selectedText() const override;
};

} // namespace brimla
