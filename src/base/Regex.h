#pragma once

// ICU regular expressions over UTF-8. A Regex is compiled once and may be used from several
// threads at the same time: each call works on its own matcher cloned from the compiled pattern.
// A call reports ICU's failures (it gives up on a search whose backtracking grows too deep, or
// runs out of memory) as an error instead of throwing; the caller decides what that means.

#include "base/Result.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct URegularExpression;

namespace brimla {

class Regex final {
public:
    enum Option : unsigned {
        none = 0,
        caseInsensitive = 1u << 0,
        // "^" and "$" match at line boundaries.
        anchorsMatchLines = 1u << 1,
        // "." matches line terminators too.
        dotMatchesLineSeparators = 1u << 2,
    };

    // A match's byte ranges in the searched UTF-8 text; group 0 is the whole match.
    struct Match {
        struct Range {
            std::size_t begin = 0;
            std::size_t end = 0;
            bool matched = false; // an optional group that took no part has matched == false
        };
        std::vector<Range> groups;

        std::size_t begin() const { return groups[0].begin; }
        std::size_t end() const { return groups[0].end; }
        std::string_view group(std::string_view text, std::size_t index) const;
    };

    // Throws std::invalid_argument with ICU's reason when the pattern does not compile: patterns
    // are the program's own, so one that does not compile is a fault of the program.
    explicit Regex(std::string_view pattern, unsigned options = none);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True when the pattern matches anywhere in the text.
    Result<bool> search(std::string_view text) const;
    // True when the pattern matches the whole text.
    Result<bool> matchesWhole(std::string_view text) const;
    // The first match at or after byte offset `from`, or none. `from` must be at a character
    // boundary, such as the end of a previous match.
    Result<std::optional<Match>> firstMatch(std::string_view text, std::size_t from = 0) const;
    // Every non-overlapping match, left to right.
    Result<std::vector<Match>> allMatches(std::string_view text) const;
    // Replaces every match with `replacement`, taken literally.
    Result<std::string> replaceAll(std::string_view text, std::string_view replacement) const;

private:
    URegularExpression* m_compiled = nullptr;
};

} // namespace brimla
