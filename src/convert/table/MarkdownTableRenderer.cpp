/*
 * Renders a table as a Markdown pipe table. Every cell is escaped and measured first, and each
 * header column's width is its widest clamped cell. The header, a dash separator and the body
 * lines are then written, with trailing spaces padding each cell. A key-value record is first
 * turned into Field/Value rows.
 */
#include "convert/table/MarkdownTableRenderer.h"

#include "base/Text.h"

#include <algorithm>
#include <cstddef>

namespace brimla {

namespace {

constexpr std::size_t minimumWidth = 3;
constexpr std::size_t maximumWidth = 40;

// Escaped text kept with its displayed length, so each cell is measured once.
struct Cell {
    std::string text;
    std::size_t length; // in user-perceived characters
};

Cell escaped(const std::string& raw)
{
    Cell cell;
    cell.text.reserve(raw.size());
    bool ascii = true;
    bool hasCarriageReturn = false;
    for (const char c : raw) {
        if (c == '|')
            cell.text += "\\|";
        else if (c == '\n')
            cell.text += "<br>";
        else
            cell.text += c;
        // The escaped text is what gets measured, so "<br>" counts as four characters and "\|" as
        // two.
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        hasCarriageReturn = hasCarriageReturn || c == '\r';
    }
    // Plain ASCII has one character per byte, except CR LF (one character), which needs ICU.
    cell.length = ascii && !hasCarriageReturn ? cell.text.size() : text::graphemeCount(cell.text);
    return cell;
}

std::vector<Cell> escapedCells(const std::vector<std::string>& raw)
{
    std::vector<Cell> cells;
    cells.reserve(raw.size());
    for (const std::string& text : raw)
        cells.push_back(escaped(text));
    return cells;
}

std::size_t clamped(std::size_t length)
{
    // For example, a 1-character header still gets a 3-dash column and a 90-character cell counts
    // as 40; longer cells are written in full and run past their column.
    return std::clamp(length, minimumWidth, maximumWidth);
}

void appendLine(std::string& out, const std::vector<Cell>& cells, const std::vector<std::size_t>& widths)
{
    out += "| ";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += " | ";
        out += cells[i].text;
        // Cells already at or over the width, and cells past the header's columns, get no padding.
        if (i < widths.size() && cells[i].length < widths[i])
            out.append(widths[i] - cells[i].length, ' ');
    }
    out += " |\n";
}

} // namespace

std::string MarkdownTableRenderer::render(const ParsedTable& table)
{
    // Tables from other sources, and empty tables, render under their keys.
    if (table.source() != ParsedTable::Source::keyValue || table.rows().empty())
        return render(table.keys(), table.rows());

    // Only the first row of a key-value table is shown, with each key and its value as a two-cell
    // row.
    const ParsedTable::Row& record = table.rows().front();
    std::vector<ParsedTable::Row> pairs;
    const std::size_t count = std::min(table.keys().size(), record.size());
    for (std::size_t i = 0; i < count; ++i)
        pairs.push_back({table.keys()[i], record[i]});
    return render({"Field", "Value"}, pairs);
}

std::string MarkdownTableRenderer::render(const std::vector<std::string>& header,
                                          const std::vector<ParsedTable::Row>& rows)
{
    const std::vector<Cell> headerCells = escapedCells(header);
    std::vector<std::vector<Cell>> bodyCells;
    bodyCells.reserve(rows.size());
    for (const ParsedTable::Row& row : rows)
        bodyCells.push_back(escapedCells(row));

    std::vector<std::size_t> widths;
    widths.reserve(headerCells.size());
    for (const Cell& cell : headerCells)
        widths.push_back(clamped(cell.length));
    for (const std::vector<Cell>& row : bodyCells) {
        // Body cells beyond the header count get no width entry, so they never widen a column.
        const std::size_t shared = std::min(row.size(), widths.size());
        for (std::size_t j = 0; j < shared; ++j)
            widths[j] = std::max(widths[j], clamped(row[j].length));
    }

    std::string out;
    appendLine(out, headerCells, widths);
    out += "| ";
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0)
            out += " | ";
        // Each separator is exactly as wide as its column.
        out.append(widths[i], '-');
    }
    out += " |\n";
    for (const std::vector<Cell>& row : bodyCells)
        appendLine(out, row, widths);
    return out;
}

} // namespace brimla
