#pragma once

// The few declarations of an HTML style attribute that change how text reads in rich text: weight,
// slant, line-through, a monospace family, and hiding. Pages and office suites put these on spans
// (a document copied from a web office suite wraps everything in a <b style="font-weight:normal">).

#include <optional>
#include <string_view>

namespace brimla::rich {

struct InlineStyle {
    std::optional<bool> bold;
    std::optional<bool> italic;
    bool strike = false;
    std::optional<bool> monospace;
    bool hidden = false; // display: none
};

InlineStyle parseInlineStyle(std::string_view css);

// True when the first family of a font family list (CSS font-family, or a font element's face) is a
// monospace family known here.
bool isMonospaceFamily(std::string_view families);

} // namespace brimla::rich
