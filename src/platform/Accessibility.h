#pragma once

#include <optional>
#include <string>

namespace brimla {

// Reading other applications' state. Called on the main thread only.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may post key events and read other applications' selections.
    virtual bool isTrusted() const = 0;
    // The text selected in the focused application; none when nothing is selected.
    virtual std::optional<std::string> selectedText() const = 0;
};

} // namespace brimla
