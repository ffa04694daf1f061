/*
 * Places the cells of an HTML table on a grid. Rows are the table's direct tr children and the tr
 * children of its thead, tbody and tfoot, in document order; rows without td or th are dropped.
 * Each remaining row's cells are then placed left to right, each skipping columns that a rowspan
 * from an earlier row still covers. Spans are parsed leniently and clamped, so neither the column
 * count nor the rows a cell covers can run past their bounds.
 */
#include "convert/rich/HTMLTableLayout.h"

#include <algorithm>
#include <charconv>

namespace brimla::rich {
namespace {

constexpr int maxColumnSpan = 1000;
constexpr int maxColumns = 16384;

bool isCell(HTMLNode node)
{
    return node.name() == "td" || node.name() == "th";
}

// A span attribute: a whole number of at least 1; anything else is 1. Leading spaces and a "+" are
// allowed, and digits after the number are ignored, as HTML's integer parsing does.
int span(HTMLNode cell, const char* name, int limit)
{
    const auto attribute = cell.attribute(name);
    if (!attribute)
        return 1;
    std::string_view digits = *attribute;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t' || digits.front() == '\n'))
        digits.remove_prefix(1);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for long counts as the limit, not as 1, so a huge rowspan reaches the
    // last row.
    if (error == std::errc::result_out_of_range)
        return limit;
    // Catches non-numbers, "0" and negatives such as "-2", which from_chars reads with their sign;
    // text after the digits is ignored, so "3px" gives 3.
    if (error != std::errc() || value < 1)
        return 1;
    return static_cast<int>(std::min<long>(value, limit));
}

std::vector<HTMLNode> rowsOf(HTMLNode table)
{
    std::vector<HTMLNode> rows;
    // Only direct children are looked at, so rows of a nested table stay with that table.
    for (HTMLNode child : table.childElements()) {
        const std::string_view name = child.name();
        if (name == "tr") {
            rows.push_back(child);
        } else if (name == "thead" || name == "tbody" || name == "tfoot") {
            for (HTMLNode row : child.childElements("tr"))
                rows.push_back(row);
        }
    }
    return rows;
}

} // namespace

HTMLTableLayout layoutTable(HTMLNode table)
{
    HTMLTableLayout layout;
    layout.captions = table.childElements("caption");

    std::vector<std::vector<HTMLNode>> rows;
    for (HTMLNode row : rowsOf(table)) {
        std::vector<HTMLNode> cells;
        for (HTMLNode child : row.childElements()) {
            if (isCell(child))
                cells.push_back(child);
        }
        if (!cells.empty())
            rows.push_back(std::move(cells));
    }

    // Grows on demand; new columns start at -1, which no row index reaches, so they count as
    // uncovered.
    std::vector<int> coveredThrough; // by column: the last row that a span from above covers
    for (std::size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex) {
        const int row = static_cast<int>(rowIndex);
        // Counts this row, so row spans stop at the last row with cells: in a three-row table a
        // rowspan of 5 in row 1 becomes 2.
        const int rowsLeft = static_cast<int>(rows.size() - rowIndex);
        int column = 0;
        // Example: row 0 holds A (rowspan 2) and B, and row 1 holds C. A sets coveredThrough[0] to
        // 1, so C in row 1 starts at column 1, under B.
        const auto skipCovered = [&] {
            while (column < static_cast<int>(coveredThrough.size()) && coveredThrough[column] >= row)
                ++column;
        };
        for (HTMLNode cell : rows[rowIndex]) {
            skipCovered();
            // Leaves at least one column before the cap, so the column span below is at least 1.
            column = std::min(column, maxColumns - 1);
            const int columnSpan = std::min(span(cell, "colspan", maxColumnSpan), maxColumns - column);
            const int rowSpan = span(cell, "rowspan", rowsLeft);
            layout.cells.push_back({cell, row, column, rowSpan, columnSpan});
            if (rowSpan > 1) {
                if (static_cast<int>(coveredThrough.size()) < column + columnSpan)
                    coveredThrough.resize(column + columnSpan, -1);
                // Marks every column the cell spans as covered through its last row, row + rowSpan
                // - 1.
                std::fill(coveredThrough.begin() + column, coveredThrough.begin() + column + columnSpan,
                          row + rowSpan - 1);
            }
            column += columnSpan;
            // The column count is the furthest column end that any cell reaches.
            layout.numberOfColumns = std::max(layout.numberOfColumns, column);
        }
    }
    return layout;
}

} // namespace brimla::rich
