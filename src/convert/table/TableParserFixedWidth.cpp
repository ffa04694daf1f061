// Space-aligned columns: positions (in characters) where nearly every line is blank separate the
// columns.

#include "base/Text.h"
#include "convert/table/TableParserDetail.h"

#include <cstdint>

namespace brimla::table_parser_detail {

namespace {

// Where the characters of each kept line end. Lines whose characters are single bytes (the common
// case) store nothing; the others keep their character ends in one shared array.
class CharacterLayout final {
public:
    explicit CharacterLayout(const std::vector<std::string_view>& lines)
    {
        m_lines.reserve(lines.size());
        std::size_t wideBytes = 0;
        for (std::string_view line : lines)
            wideBytes += charactersAreBytes(line) ? 0 : line.size();
        m_ends.reserve(wideBytes); // at most one end per byte; grown once, not copied as it doubles
        std::vector<std::size_t> ends;
        for (std::string_view line : lines) {
            if (charactersAreBytes(line)) {
                m_lines.push_back({line, 0, line.size(), true});
                continue;
            }
            characterEnds(line, ends);
            m_lines.push_back({line, m_ends.size(), ends.size(), false});
            m_ends.insert(m_ends.end(), ends.begin(), ends.end());
        }
    }

    std::size_t lineCount() const { return m_lines.size(); }
    std::size_t length(std::size_t line) const { return m_lines[line].length; }

    // The byte offset at which the first `count` characters of the line end.
    std::size_t byteOffset(std::size_t line, std::size_t count) const
    {
        const Line& l = m_lines[line];
        if (l.charactersAreBytes || count == 0)
            return count;
        return m_ends[l.firstEnd + count - 1];
    }

    // Whether the character at `position` (below the line's length) is exactly one space.
    bool isSpaceAt(std::size_t line, std::size_t position) const
    {
        const std::size_t begin = byteOffset(line, position);
        const std::size_t end = byteOffset(line, position + 1);
        return end == begin + 1 && m_lines[line].text[begin] == ' ';
    }

    std::string_view characters(std::size_t line, std::size_t from, std::size_t to) const
    {
        const std::size_t begin = byteOffset(line, from);
        return m_lines[line].text.substr(begin, byteOffset(line, to) - begin);
    }

private:
    struct Line {
        std::string_view text;
        std::size_t firstEnd;
        std::size_t length;
        bool charactersAreBytes;
    };
    std::vector<Line> m_lines;
    std::vector<std::size_t> m_ends;
};

std::string expandTabs(std::string_view text)
{
    std::string expanded;
    expanded.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            expanded.append(4, ' ');
        else
            expanded += c;
    }
    return expanded;
}

// For each position, whether at least 80 % of the lines are blank there (shorter than the position
// or a single space at it). Counted in one pass over the characters rather than once per position,
// so a single very long line does not make the work lines × longest line.
// The counts are 32 bits wide (the text holds at most a million lines), which halves the memory
// one very long line costs.
std::vector<bool> gapPositions(const CharacterLayout& layout, std::size_t maxLength)
{
    std::vector<std::uint32_t> endingAt(maxLength + 1, 0); // lines of each length
    std::vector<std::uint32_t> spaces(maxLength, 0);       // lines with a space at each position
    for (std::size_t line = 0; line < layout.lineCount(); ++line) {
        const std::size_t length = layout.length(line);
        ++endingAt[length];
        for (std::size_t p = 0; p < length; ++p) {
            if (layout.isSpaceAt(line, p))
                ++spaces[p];
        }
    }
    const double needed = 0.8 * static_cast<double>(layout.lineCount());
    std::vector<bool> gaps(maxLength, false);
    std::size_t shorter = 0; // lines shorter than p + 1
    for (std::size_t p = 0; p < maxLength; ++p) {
        shorter += endingAt[p];
        gaps[p] = static_cast<double>(shorter + spaces[p]) >= needed;
    }
    return gaps;
}

// Position 0, then the end of every gap run that is inside the lines and at least 2 wide.
std::vector<std::size_t> columnStarts(const std::vector<bool>& gaps)
{
    const std::size_t maxLength = gaps.size();
    std::vector<std::size_t> starts{0};
    std::size_t p = 0;
    while (p < maxLength) {
        if (!gaps[p]) {
            ++p;
            continue;
        }
        std::size_t end = p;
        while (end < maxLength && gaps[end])
            ++end;
        if (p != 0 && end != maxLength && end - p >= 2)
            starts.push_back(end);
        p = end;
    }
    return starts;
}

} // namespace

std::optional<ParsedTable> parseFixedWidth(std::string_view input)
{
    const std::string expanded = expandTabs(input);
    std::vector<std::string_view> lines;
    for (std::string_view line : splitLines(expanded)) {
        if (!text::trimSpaces(line).empty())
            lines.push_back(line);
    }
    if (lines.size() < 3)
        return std::nullopt;

    const CharacterLayout layout(lines);
    std::size_t maxLength = 0;
    for (std::size_t line = 0; line < layout.lineCount(); ++line)
        maxLength = std::max(maxLength, layout.length(line));
    if (maxLength < 1)
        return std::nullopt;

    std::vector<std::size_t> starts = columnStarts(gapPositions(layout, maxLength));
    if (starts.size() < 2)
        return std::nullopt;
    starts.push_back(maxLength);

    Grid rows;
    rows.reserve(lines.size());
    std::size_t rowsWithTwoCells = 0;
    for (std::size_t line = 0; line < layout.lineCount(); ++line) {
        const std::size_t length = layout.length(line);
        Row row;
        row.reserve(starts.size() - 1);
        std::size_t filled = 0;
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            const std::string_view cell =
                layout.characters(line, std::min(length, starts[i]), std::min(length, starts[i + 1]));
            row.emplace_back(text::trimSpaces(cell));
            if (!row.back().empty())
                ++filled;
        }
        if (filled >= 2)
            ++rowsWithTwoCells;
        rows.push_back(std::move(row));
    }
    if (static_cast<double>(rowsWithTwoCells) < 0.7 * static_cast<double>(rows.size()))
        return std::nullopt;
    return TableParser::finish(std::move(rows), false, ParsedTable::Source::fixedWidth);
}

} // namespace brimla::table_parser_detail
