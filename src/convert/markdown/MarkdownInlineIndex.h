#pragma once

// What the inline recognisers would otherwise search for again from every opener: the closing
// delimiter runs, backtick runs and matching brackets of one text, found in one pass each (built
// when first asked for). Searching from every opener is quadratic on hostile text ("*a **a "
// repeated, long runs of backticks, thousands of unmatched brackets); each answer here is what
// that search would find, at the cost of a lookup.
//
// The index covers the whole text given to the inline pass; the recursive calls on emphasis
// content and link text look at a part of it. A part ends just before "]", the end of the text, or
// a closing run that starts a run of the enclosing walk, so no run inside a part goes on past its
// end, and what follows the part (another delimiter, "]" or nothing) never keeps a run ending there
// from closing: an answer for the whole text is the part's answer when it lies inside the part.
// Backslash pairs are read from the start of the text: every part, and every search
// for a closing run, begins right after a character that is not a backslash, so it pairs
// backslashes the same way. A link can also start where a bare URL ending in a backslash stopped,
// at a bracket that reads as escaped from the start, so escaped brackets get their match too.

#include "convert/markdown/MarkdownCharacters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brimla::markdown {

class InlineIndex final {
public:
    explicit InlineIndex(const Characters& characters) : m_characters(characters) {}

    // For a character that is "*", "_", "~" or a backtick: where the run of that character that
    // continues from it ends.
    std::size_t runEnd(std::size_t index);
    // The first start of a run of `delimiter` at or after `from` that closes emphasis of `width`
    // in the whole text: a run at least that long, not after white space, and for "_" not followed
    // by a letter, digit or "_" after `width` characters.
    std::optional<std::size_t> closingRun(char32_t delimiter, std::size_t width, std::size_t from);
    // The first run of exactly `length` backticks that starts at or after `from`.
    std::optional<std::size_t> backtickRun(std::size_t length, std::size_t from);
    // For "[" (or "("): the "]" (or ")") at which a depth count from it, skipping backslash pairs,
    // comes back to 0.
    std::optional<std::size_t> closingBracket(std::size_t open);

private:
    void indexRuns();
    void indexBrackets();

    const Characters& m_characters;
    bool m_runsIndexed = false;
    bool m_bracketsIndexed = false;
    std::vector<std::uint32_t> m_runEnds;
    // Per delimiter and width: "*" 1 to 3, "_" 1 to 3, "~" 2.
    std::array<std::vector<std::uint32_t>, 7> m_closingRuns;
    struct LastSearch {
        std::size_t from = 1;
        std::size_t found = 0; // the answer's index, or the text's length for none
    };
    std::array<LastSearch, 7> m_lastSearches;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_backtickRuns; // (length, start), sorted
    std::vector<std::uint32_t> m_closingBrackets;
};

} // namespace brimla::markdown
