// Delimiter-separated text: quote-aware and naive splitting, and the row clean-up the TSV and CSV
// detectors share.

#include "base/Text.h"
#include "convert/table/TableParserDetail.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace brimla::table_parser_detail {

namespace {

// Both splitters in one walk over the bytes (the quote, the delimiters and LF are ASCII, so in
// UTF-8 a byte walk sees exactly the scalars that matter). A sink receives the fields.
// Returns false when quotes are honoured and a quoted section is still open at the end.
template <typename Sink> bool split(std::string_view text, char delimiter, bool honourQuotes, Sink& sink)
{
    bool inQuotes = false;
    bool fieldHasContent = false;
    std::size_t rowCells = 0;
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        if (inQuotes) {
            const std::size_t quote = text.find('"', i);
            if (quote == std::string_view::npos) {
                sink.append(text.substr(i));
                break;
            }
            if (quote > i) {
                sink.append(text.substr(i, quote - i));
                fieldHasContent = true;
            }
            if (quote + 1 < size && text[quote + 1] == '"') {
                sink.append("\"");
                fieldHasContent = true;
                i = quote + 2;
            } else {
                inQuotes = false;
                i = quote + 1;
            }
            continue;
        }
        std::size_t end = i;
        while (end < size && text[end] != delimiter && text[end] != '\n' &&
               !(honourQuotes && text[end] == '"'))
            ++end;
        if (end > i) {
            sink.append(text.substr(i, end - i));
            fieldHasContent = true;
        }
        if (end == size)
            break;
        const char c = text[end];
        i = end + 1;
        if (c == delimiter) {
            sink.endField();
            ++rowCells;
            fieldHasContent = false;
        } else if (c == '\n') {
            sink.endField();
            sink.endRow();
            rowCells = 0;
            fieldHasContent = false;
        } else if (!fieldHasContent) { // a quote at the start of a field opens a quoted section
            inQuotes = true;
        } else {
            sink.append("\"");
        }
    }
    if (!honourQuotes) {
        sink.endField();
        sink.endRow();
        return true;
    }
    if (inQuotes)
        return false;
    if (fieldHasContent || rowCells > 0) {
        sink.endField();
        sink.endRow();
    }
    return true;
}

// Collects the cells.
class GridSink final {
public:
    void append(std::string_view run) { m_field.append(run); }
    void endField()
    {
        m_row.emplace_back(m_field);
        m_field.clear();
    }
    void endRow()
    {
        const std::size_t width = m_row.size();
        m_grid.push_back(std::move(m_row));
        m_row = Row();
        m_row.reserve(width);
    }
    Grid take() { return std::move(m_grid); }

private:
    Grid m_grid;
    Row m_row;
    std::string m_field;
};

using WidthCounts = std::unordered_map<std::size_t, std::size_t>;

WidthStats statsOf(const WidthCounts& counts, std::size_t rows)
{
    if (rows == 0)
        return {};
    std::size_t width = 0;
    std::size_t most = 0;
    for (const auto& [cells, count] : counts) {
        if (count > most || (count == most && cells > width)) {
            width = cells;
            most = count;
        }
    }
    return {width, static_cast<double>(most) / static_cast<double>(rows)};
}

// Only the shape of the non-blank rows: the cell count of each. The CSV detector decides on a
// delimiter from this, so prose full of commas is turned away without building its cells.
class ShapeSink final {
public:
    void append(std::string_view run)
    {
        if (m_rowBlank && !text::trimSpaces(run).empty())
            m_rowBlank = false;
    }
    void endField() { ++m_cells; }
    void endRow()
    {
        if (!m_rowBlank) {
            ++m_counts[m_cells];
            ++m_rows;
        }
        m_cells = 0;
        m_rowBlank = true;
    }
    std::size_t rows() const { return m_rows; }
    WidthStats stats() const { return statsOf(m_counts, m_rows); }

private:
    WidthCounts m_counts;
    std::size_t m_rows = 0;
    std::size_t m_cells = 0;
    bool m_rowBlank = true;
};

// The rows of the text split at the delimiter: quote-aware, or naively when quotes are unbalanced.
Grid delimitedRows(std::string_view text, char delimiter)
{
    std::optional<Grid> rows = parseDelimited(text, delimiter);
    return rows ? std::move(*rows) : naiveSplit(text, delimiter);
}

} // namespace

std::optional<Grid> parseDelimited(std::string_view text, char delimiter)
{
    GridSink sink;
    if (!split(text, delimiter, true, sink))
        return std::nullopt;
    return sink.take();
}

Grid naiveSplit(std::string_view text, char delimiter)
{
    GridSink sink;
    split(text, delimiter, false, sink);
    return sink.take();
}

Grid nonBlank(Grid rows)
{
    const auto blank = [](const Row& row) {
        return std::all_of(row.begin(), row.end(),
                           [](const std::string& cell) { return text::trimSpaces(cell).empty(); });
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(), blank), rows.end());
    return rows;
}

Grid reflow(Grid rows)
{
    const auto wide = std::find_if(rows.begin(), rows.end(), [](const Row& row) { return row.size() >= 2; });
    if (wide == rows.end())
        return rows;
    const std::size_t width = wide->size();

    Grid result;
    result.reserve(rows.size());
    std::size_t next = 0;
    while (next < rows.size()) {
        Row row = std::move(rows[next++]);
        // Joined in place: the dropped last cell is empty, so giving it back is pushing "".
        while (row.size() < width && !row.empty() && row.back().empty() && next < rows.size()) {
            Row& following = rows[next];
            if (row.size() - 1 + following.size() > width)
                break;
            row.pop_back();
            row.insert(row.end(), std::make_move_iterator(following.begin()),
                       std::make_move_iterator(following.end()));
            ++next;
            if (row.size() == width)
                break;
        }
        result.push_back(std::move(row));
    }
    return result;
}

WidthStats widthStats(const Grid& rows)
{
    WidthCounts counts;
    for (const Row& row : rows)
        ++counts[row.size()];
    return statsOf(counts, rows.size());
}

std::optional<ParsedTable> parseTSV(std::string_view text)
{
    if (text.find('\t') == std::string_view::npos)
        return std::nullopt;
    Grid rows = reflow(nonBlank(delimitedRows(text, '\t')));
    const WidthStats stats = widthStats(rows);
    if (rows.size() >= 2 && stats.width >= 2 && stats.consistency >= 0.75)
        return TableParser::finish(std::move(rows), false, ParsedTable::Source::tsv);
    return std::nullopt;
}

std::optional<ParsedTable> parseCSV(std::string_view text)
{
    struct Candidate {
        char delimiter;
        double consistency;
    };
    std::optional<Candidate> candidate;
    for (const char delimiter : {';', ','}) {
        if (text.find(delimiter) == std::string_view::npos)
            continue;
        ShapeSink shape;
        if (!split(text, delimiter, true, shape)) {
            shape = ShapeSink();
            split(text, delimiter, false, shape);
        }
        const WidthStats stats = shape.stats();
        const bool qualifies = (shape.rows() == 2 && stats.width >= 3 && stats.consistency == 1.0) ||
                               (shape.rows() >= 3 && stats.width >= 2 && stats.consistency >= 0.8);
        if (qualifies && (!candidate || stats.consistency > candidate->consistency))
            candidate = Candidate{delimiter, stats.consistency};
    }
    if (!candidate)
        return std::nullopt;
    return TableParser::finish(nonBlank(delimitedRows(text, candidate->delimiter)), false,
                               ParsedTable::Source::csv);
}

} // namespace brimla::table_parser_detail
