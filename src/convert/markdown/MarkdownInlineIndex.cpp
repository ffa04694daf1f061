#include "convert/markdown/MarkdownInlineIndex.h"

#include <algorithm>
#include <limits>

namespace brimla::markdown {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

bool isRunCharacter(char32_t c)
{
    return c == '*' || c == '_' || c == '~' || c == '`';
}

// The list of m_closingRuns for a delimiter and width ("~" has width 2 only).
std::size_t slot(char32_t delimiter, std::size_t width)
{
    switch (delimiter) {
    case '*':
        return width - 1;
    case '_':
        return 3 + width - 1;
    default:
        return 6;
    }
}

} // namespace

std::size_t InlineIndex::runEnd(std::size_t index)
{
    indexRuns();
    return m_runEnds[index];
}

std::optional<std::size_t> InlineIndex::closingRun(char32_t delimiter, std::size_t width, std::size_t from)
{
    indexRuns();
    // Searches of one walk come in order, each from past the last one: the last answer holds again
    // for a search from anywhere between its start and that answer.
    const std::size_t list = slot(delimiter, width);
    const std::vector<std::uint32_t>& starts = m_closingRuns[list];
    LastSearch& last = m_lastSearches[list];
    if (from < last.from || from > last.found) {
        last.from = from;
        last.found =
            static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), from) - starts.begin());
        last.found = last.found < starts.size() ? starts[last.found] : m_characters.size();
    }
    if (last.found >= m_characters.size())
        return std::nullopt;
    return last.found;
}

std::optional<std::size_t> InlineIndex::backtickRun(std::size_t length, std::size_t from)
{
    indexRuns();
    const auto key = std::make_pair(static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(from));
    const auto found = std::lower_bound(m_backtickRuns.begin(), m_backtickRuns.end(), key);
    if (found == m_backtickRuns.end() || found->first != length)
        return std::nullopt;
    return found->second;
}

std::optional<std::size_t> InlineIndex::closingBracket(std::size_t open)
{
    indexBrackets();
    if (m_closingBrackets[open] == none)
        return std::nullopt;
    return m_closingBrackets[open];
}

void InlineIndex::indexRuns()
{
    if (m_runsIndexed)
        return;
    m_runsIndexed = true;
    const Characters& chars = m_characters;
    const std::size_t count = chars.size();
    m_runEnds.assign(count, 0);

    // One pass over the runs. A search for a closing run walks backslash pairs, so a run whose
    // first character is escaped (an odd number of backslashes before it) starts one later for
    // it; backtick runs are taken as they stand, since code spans know no escapes.
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < count;) {
        const char32_t c = chars.at(i);
        if (!isRunCharacter(c)) {
            backslashes = c == '\\' ? backslashes + 1 : 0;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < count && chars.at(end) == c)
            ++end;
        std::fill(m_runEnds.begin() + static_cast<std::ptrdiff_t>(i),
                  m_runEnds.begin() + static_cast<std::ptrdiff_t>(end), static_cast<std::uint32_t>(end));
        const std::size_t start = backslashes % 2 == 0 ? i : i + 1;
        if (c == '`') {
            m_backtickRuns.emplace_back(static_cast<std::uint32_t>(end - i), static_cast<std::uint32_t>(i));
        } else if (start < end && start > 0 && !isWhiteSpace(chars.at(start - 1))) {
            for (std::size_t width = c == '~' ? 2 : 1; width <= (c == '~' ? 2u : 3u); ++width) {
                const bool wordAfter = start + width < count && isWordCharacter(chars.at(start + width));
                if (end - start >= width && (c != '_' || !wordAfter))
                    m_closingRuns[slot(c, width)].push_back(static_cast<std::uint32_t>(start));
            }
        }
        backslashes = 0;
        i = end;
    }
    std::sort(m_backtickRuns.begin(), m_backtickRuns.end());
}

void InlineIndex::indexBrackets()
{
    if (m_bracketsIndexed)
        return;
    m_bracketsIndexed = true;
    const Characters& chars = m_characters;
    const std::size_t count = chars.size();
    m_closingBrackets.assign(count, none);

    // A running depth per kind; an opening character waits with the depth it left, and the first
    // later closing character that takes the depth below that is its match.
    struct Waiting {
        std::uint32_t index;
        std::int32_t depth;
    };
    struct Kind {
        std::int32_t depth = 0;
        std::vector<Waiting> waiting;
    };
    Kind kinds[2];
    for (std::size_t i = 0; i < count; ++i) {
        Kind* kind = nullptr;
        bool opens = false;
        switch (chars.at(i)) {
        case '\\':
            if (i + 1 < count) {
                ++i;
                const char32_t escaped = chars.at(i);
                if (escaped == '[' || escaped == '(') {
                    Kind& of = kinds[escaped == '[' ? 0 : 1];
                    of.waiting.push_back({static_cast<std::uint32_t>(i), of.depth});
                }
            }
            continue;
        case '[':
            kind = &kinds[0];
            opens = true;
            break;
        case ']':
            kind = &kinds[0];
            break;
        case '(':
            kind = &kinds[1];
            opens = true;
            break;
        case ')':
            kind = &kinds[1];
            break;
        default:
            continue;
        }
        if (opens) {
            kind->waiting.push_back({static_cast<std::uint32_t>(i), ++kind->depth});
            continue;
        }
        --kind->depth;
        while (!kind->waiting.empty() && kind->waiting.back().depth > kind->depth) {
            m_closingBrackets[kind->waiting.back().index] = static_cast<std::uint32_t>(i);
            kind->waiting.pop_back();
        }
    }
}

} // namespace brimla::markdown
