#pragma once

#include "convert/table/ParsedTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimla {

class HTMLDocument;
class HTMLNode;

// Finds one table in copied content. Pure functions without state: every input that no detector
// accepts gives none, never an error.
class TableParser final {
public:
    // A raw grid: rows of cell strings, rows of any length.
    using Grid = std::vector<std::vector<std::string>>;

    // Plain text: a Markdown pipe table, tab-separated values, semicolon- or comma-separated values,
    // space-aligned columns or key-value lines, tried in that order; the first that succeeds wins.
    // Text over 1,000,000 UTF-8 bytes is not examined.
    static std::optional<ParsedTable> parse(std::string_view text);

    // An HTML document: the first of tables(), read cell by cell with colspan and rowspan resolved.
    static std::optional<ParsedTable> table(const HTMLDocument& document);
    // The document's innermost "table" elements (those holding no table), most "tr" descendants
    // first; equal counts keep document order.
    static std::vector<HTMLNode> tables(const HTMLDocument& document);
    // One "table" element read into a grid and finished.
    static std::optional<ParsedTable> table(HTMLNode tableElement);

    // The step every detector ends with: cleans the cells, drops empty rows and columns and title
    // lines, decides on a header row and builds the table; none when fewer than two rows or two
    // columns remain, or no body row.
    static std::optional<ParsedTable> finish(Grid grid, bool explicitHeader, ParsedTable::Source source);

    // One cell cleaned: line breaks unified to LF, no-break spaces made plain, zero-width spaces and
    // byte-order marks removed, runs of spaces and TABs collapsed, each line trimmed, empty lines at
    // both ends removed.
    static std::string normalizeCell(std::string_view cell);
};

} // namespace brimla
