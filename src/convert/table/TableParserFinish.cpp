// The step every detector ends with: clean the cells, trim the grid, decide on a header row.

#include "base/Text.h"
#include "convert/table/TableParserDetail.h"

#include <algorithm>
#include <set>

namespace brimla {

using namespace table_parser_detail;

namespace {

// Whether normalizing could change the cell: line breaks, TABs, two spaces in a row, a space at
// either end, the no-break and zero-width characters the steps replace, or ill-formed UTF-8 (read as
// U+FFFD). Other non-ASCII text, such as Norwegian or CJK letters, keeps the cell as it is.
bool needsNormalizing(std::string_view cell)
{
    if (cell.empty())
        return false;
    char previous = '\0';
    std::size_t offset = 0;
    while (offset < cell.size()) {
        const char c = cell[offset];
        if (static_cast<unsigned char>(c) < 0x80) {
            if (c == '\r' || c == '\n' || c == '\t' ||
                (c == ' ' && (offset == 0 || offset + 1 == cell.size() || previous == ' ')))
                return true;
            previous = c;
            ++offset;
            continue;
        }
        const bool first = offset == 0;
        const char32_t scalar = text::decodeUTF8(cell, offset);
        const bool last = offset == cell.size();
        if (scalar == U'\uFFFD' || scalar == U'\u00A0' || scalar == U'\u202F' || scalar == U'\u2007' ||
            scalar == U'\u200B' || scalar == U'\uFEFF' || ((first || last) && text::isSpace(scalar)))
            return true;
        previous = '\0';
    }
    return false;
}

// Line breaks unified to LF, no-break spaces made spaces, zero-width spaces and byte-order marks
// removed. Ill-formed UTF-8 comes out as U+FFFD.
std::string unifySpecialCharacters(std::string_view cell)
{
    std::string out;
    out.reserve(cell.size());
    std::size_t offset = 0;
    while (offset < cell.size()) {
        const char32_t c = text::decodeUTF8(cell, offset);
        if (c == U'\r') {
            if (offset < cell.size() && cell[offset] == '\n')
                ++offset;
            out += '\n';
        } else if (c == U'\u00A0' || c == U'\u202F' || c == U'\u2007') {
            out += ' ';
        } else if (c != U'\u200B' && c != U'\uFEFF') {
            text::appendUTF8(out, c);
        }
    }
    return out;
}

// One line of a cell, trimmed, with each run of spaces and TABs inside made one space. Collapsing
// and then trimming gives the same as trimming first and collapsing only inside, so the collapse
// runs only on lines whose trimmed middle holds a TAB or two spaces in a row, the only lines it
// changes.
std::string_view cleanLine(std::string_view line, std::string& storage)
{
    const std::string_view trimmed = text::trimSpaces(line);
    if (trimmed.find('\t') == std::string_view::npos && trimmed.find("  ") == std::string_view::npos)
        return trimmed;
    storage = collapseSpaceRuns(trimmed);
    return storage;
}

void normalizeInPlace(std::string& cell)
{
    if (!needsNormalizing(cell))
        return;
    const bool plain = std::none_of(
        cell.begin(), cell.end(), [](char c) { return c == '\r' || static_cast<unsigned char>(c) >= 0x80; });
    const std::string unified = plain ? std::string() : unifySpecialCharacters(cell);
    const std::string_view text = plain ? std::string_view(cell) : std::string_view(unified);

    // Lines cleaned, empty ones at the start and the end dropped, in one pass: empty lines are held
    // back until a non-empty line follows, so the inner ones stay.
    std::string out;
    out.reserve(text.size());
    std::string storage;
    std::size_t heldBack = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = cleanLine(text.substr(start, end - start), storage);
        if (line.empty()) {
            ++heldBack;
        } else {
            if (!out.empty())
                out.append(heldBack + 1, '\n');
            out += line;
            heldBack = 0;
        }
        start = end + 1;
    }
    cell = std::move(out);
}

// Counts no further than needed: a header cell can be a whole pasted document.
bool hasMoreCharactersThan(std::string_view cell, std::size_t count)
{
    if (cell.size() <= count)
        return false; // never fewer bytes than characters
    if (charactersAreBytes(cell))
        return true;
    return text::graphemePrefix(cell, count).size() < cell.size();
}

std::size_t nonEmptyCount(const Row& row)
{
    return static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [](const std::string& cell) { return !cell.empty(); }));
}

} // namespace

std::string TableParser::normalizeCell(std::string_view cell)
{
    std::string result(cell);
    normalizeInPlace(result);
    return result;
}

std::optional<ParsedTable> TableParser::finish(Grid grid, bool explicitHeader, ParsedTable::Source source)
{
    for (Row& row : grid) {
        for (std::string& cell : row)
            normalizeInPlace(cell);
    }
    grid.erase(
        std::remove_if(grid.begin(), grid.end(), [](const Row& row) { return nonEmptyCount(row) == 0; }),
        grid.end());

    if (!explicitHeader) {
        std::size_t titles = 0;
        while (titles < 3 && grid.size() - titles >= 3 && nonEmptyCount(grid[titles]) <= 1)
            ++titles;
        grid.erase(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(titles));
    }

    std::size_t maxWidth = 0;
    for (const Row& row : grid)
        maxWidth = std::max(maxWidth, row.size());
    if (grid.size() < 2 || maxWidth < 2)
        return std::nullopt;
    // A bound against one very long row over many short ones, whose padding would exhaust memory.
    if (grid.size() > maxGridCells / maxWidth)
        return std::nullopt;

    std::vector<bool> used(maxWidth, false);
    for (Row& row : grid) {
        row.resize(maxWidth);
        for (std::size_t column = 0; column < maxWidth; ++column) {
            if (!row[column].empty())
                used[column] = true;
        }
    }
    const std::size_t kept = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
    if (kept < 2)
        return std::nullopt;
    if (kept < maxWidth) {
        for (Row& row : grid) {
            std::size_t out = 0;
            for (std::size_t column = 0; column < maxWidth; ++column) {
                if (!used[column])
                    continue;
                if (out != column) // a string moved onto itself would be left empty
                    row[out] = std::move(row[column]);
                ++out;
            }
            row.resize(kept);
        }
    }

    std::optional<Row> headers;
    if (explicitHeader || looksLikeHeader(grid)) {
        headers = std::move(grid.front());
        grid.erase(grid.begin());
    }
    if (grid.empty())
        return std::nullopt;
    return ParsedTable(std::move(headers), std::move(grid), source);
}

namespace table_parser_detail {

bool looksLikeHeader(const Grid& rows)
{
    if (rows.size() < 2)
        return false;
    const Row& header = rows.front();
    const std::size_t n = header.size();
    const std::size_t bodyRows = rows.size() - 1;
    int score = 0;

    const std::size_t filled = nonEmptyCount(header);
    if (filled == n)
        score += 2;
    else if (static_cast<double>(filled) >= 0.8 * static_cast<double>(n))
        score += 1;

    if (std::any_of(header.begin(), header.end(),
                    [](const std::string& cell) { return isNumberOrDate(cell); }))
        score -= 3;

    bool typedColumn = false;
    for (std::size_t column = 0; column < n && !typedColumn; ++column) {
        std::size_t values = 0;
        std::size_t typed = 0;
        for (std::size_t row = 1; row < rows.size(); ++row) {
            if (column >= rows[row].size() || rows[row][column].empty())
                continue;
            ++values;
            if (isNumberOrDate(rows[row][column]))
                ++typed;
        }
        if (values > 0 && static_cast<double>(typed) >= 0.6 * static_cast<double>(values)) {
            score += 2;
            typedColumn = true;
        }
    }

    std::set<std::string> lowered;
    for (const std::string& cell : header)
        lowered.insert(text::toLower(cell));
    score += lowered.size() == n ? 1 : -1;

    if (std::none_of(header.begin(), header.end(),
                     [](const std::string& cell) { return hasMoreCharactersThan(cell, 40); }))
        score += 1;

    bool repeated = false;
    for (std::size_t column = 0; column < n && !repeated; ++column) {
        if (header[column].empty())
            continue;
        for (std::size_t row = 1; row < rows.size() && !repeated; ++row)
            repeated = column < rows[row].size() && rows[row][column] == header[column];
    }
    if (repeated)
        score -= 2;

    if (bodyRows >= 2)
        return score >= 3;
    return score >= 4 && typedColumn;
}

} // namespace table_parser_detail

} // namespace brimla
