#pragma once

#include <string>
#include <string_view>

namespace brimla {

// A text searched many times for substrings, where canonically equivalent sequences match
// ("é" precomposed or as "e" and a combining accent): both sides are compared in NFC.
class CanonicalText final {
public:
    explicit CanonicalText(std::string_view utf8);

    // Case-sensitive; an empty needle never matches.
    bool contains(std::string_view needle) const;

private:
    std::string m_normalized;
};

// The NFC form of UTF-8 text (ill-formed sequences as U+FFFD).
std::string canonicalForm(std::string_view utf8);

} // namespace brimla
