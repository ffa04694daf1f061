#pragma once

// ICU regular expressions over UTF-8. A Regex is compiled once and may be used from several
// threads at the same time: each call works on its own matcher cloned from the compiled pattern.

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
        None = 0,
        CaseInsensitive = 1u << 0,
        // "^" and "$" match at line boundaries.
        AnchorsMatchLines = 1u << 1,
        // "." matches line terminators too.
        DotMatchesLineSeparators = 1u << 2,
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

    // Throws std::invalid_argument with ICU's reason when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned options = None);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True when the pattern matches anywhere in the text.
    bool search(std::string_view text) const;
    // True when the pattern matches the whole text.
    bool matchesWhole(std::string_view text) const;
    // The first match at or after byte offset `from`, or none. `from` must be at a character
    // boundary, such as the end of a previous match.
    std::optional<Match> firstMatch(std::string_view text, std::size_t from = 0) const;
    // Every non-overlapping match, left to right.
    std::vector<Match> allMatches(std::string_view text) const;
    // Replaces every match with `replacement`, taken literally.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    URegularExpression* m_compiled = nullptr;
};

} // namespace brimla
