#pragma once

// Where the cells of an HTML table sit: rows from the table itself and its head, body and foot
// sections, columns after the cells that row- and column-spans from earlier cells cover.

#include "convert/html/HTMLTree.h"

#include <vector>

namespace brimla::rich {

struct HTMLTableCell {
    HTMLNode element; // td or th
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

struct HTMLTableLayout {
    std::vector<HTMLNode> captions;
    std::vector<HTMLTableCell> cells; // row by row, in document order within a row
    int numberOfColumns = 0;
};

// Rows without cells are left out. Column spans are clamped to 1000 (as browsers do) and row spans
// to the rows left; no cell reaches past column 16384, the widest a spreadsheet goes, so hostile
// spans cannot make the column count huge.
HTMLTableLayout layoutTable(HTMLNode table);

} // namespace brimla::rich
