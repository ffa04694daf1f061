/*
 * Tracks RTF tables while a reader walks the document. It keeps row definitions per nesting level,
 * built by beginRowDefinition, setMerge and endCellDefinition, and one open table per level, which
 * place, endCell and endRow move through by cell count. place gives a paragraph one TableCellBlock
 * per open level. noteCellStyle remembers which style holds which cell and gathers vertical
 * merges. When a table closes, through a shallower place, an end at an outer level or endAll,
 * layOut turns cell counts into columns of a grid built from every row's cell edges. It then
 * writes each noted style's start, column span and row span.
 */
#include "convert/rich/RTFTables.h"

#include <algorithm>

namespace brimla::rich {
namespace {

// Word allows 63 cells a row; anything far beyond is garbage and must not grow memory.
constexpr std::size_t maxCellsPerRow = 1000;
// Edges this close (in twips) are one column boundary: writers round widths differently per row.
constexpr int edgeTolerance = 20;

// Negative depths become 0 and deeper ones maxDepth, so 40 is read as 16; every entry point taking
// a level or depth passes it through here.
int clampDepth(int depth)
{
    return std::clamp(depth, 0, RTFTables::maxDepth);
}

// The column boundaries of a table: its rows' cell edges, sorted, near ones taken as one.
std::vector<int> gridOf(const std::vector<std::vector<int>>& definitions)
{
    // Edges are merged after sorting, each compared with the boundary last kept, which then moves
    // up to it. So a chain of edges each within 20 twips of the one before becomes one boundary:
    // 1000, 1015, 1030 give a single 1030. Rows {1000, 2000} and {1010, 3000} give the grid {1010,
    // 2000, 3000}.
    std::vector<int> all;
    for (const auto& edges : definitions)
        all.insert(all.end(), edges.begin(), edges.end());
    std::sort(all.begin(), all.end());
    std::vector<int> grid; // the largest edge of each boundary
    for (const int edge : all) {
        if (!grid.empty() && edge - grid.back() <= edgeTolerance)
            grid.back() = edge;
        else
            grid.push_back(edge);
    }
    return grid;
}

int columnOf(const std::vector<int>& grid, int edge)
{
    // The index of the first boundary not below the edge. Because a boundary holds the largest
    // edge merged into it, every input edge finds its own boundary: 1000 in {1010, 2000, 3000}
    // gives column 0.
    return static_cast<int>(std::lower_bound(grid.begin(), grid.end(), edge) - grid.begin());
}

} // namespace

void RTFTables::beginRowDefinition(int level)
{
    // Level 0 is read as 1; the vector grows to the level, so levels can be defined in any order
    // and skipped ones stay empty.
    m_definingLevel = std::max(1, clampDepth(level));
    if (m_definitions.size() < static_cast<std::size_t>(m_definingLevel))
        m_definitions.resize(static_cast<std::size_t>(m_definingLevel));
    RowDefinition& definition = m_definitions[static_cast<std::size_t>(m_definingLevel - 1)];
    definition.cells.clear();
    // A fresh version on every \trowd, even one repeating the previous cells, since recordRowEdges
    // tells definitions apart only by version.
    definition.version = m_nextVersion++;
    // Merge flags and the merge start belong to the row being defined and never carry over from
    // the previous one.
    m_pending = {};
    m_mergeStart = -1;
}

void RTFTables::setMerge(Merge merge)
{
    // Flags only accumulate on the pending cell; the next endCellDefinition stores them with its
    // edge and clears them, so one cell can carry a horizontal and a vertical flag together.
    switch (merge) {
    case Merge::first:
        m_pending.mergeFirst = true;
        break;
    case Merge::continued:
        m_pending.mergeContinue = true;
        break;
    case Merge::verticalFirst:
        m_pending.verticalFirst = true;
        break;
    case Merge::verticalContinued:
        m_pending.verticalContinue = true;
        break;
    }
}

void RTFTables::endCellDefinition(int rightEdge)
{
    // A \cellx may come with no \trowd at this level (the level starts at 1), so the row's slot is
    // made here too.
    if (m_definitions.size() < static_cast<std::size_t>(m_definingLevel))
        m_definitions.resize(static_cast<std::size_t>(m_definingLevel));
    RowDefinition& definition = m_definitions[static_cast<std::size_t>(m_definingLevel - 1)];
    m_pending.rightEdge = rightEdge;
    // Past maxCellsPerRow the edge is dropped, but the pending flags are still cleared below.
    if (definition.cells.size() < maxCellsPerRow) {
        // A continued cell adds itself to the cell that opened the merge; any other cell opens a
        // new merge or ends the open one. Flags first, continued, continued give the first cell
        // mergedCells 3; a continued cell with no open merge counts only itself.
        if (m_pending.mergeContinue && m_mergeStart >= 0)
            ++definition.cells[static_cast<std::size_t>(m_mergeStart)].mergedCells;
        else
            m_mergeStart = m_pending.mergeFirst ? static_cast<int>(definition.cells.size()) : -1;
        definition.cells.push_back(m_pending);
        definition.version = m_nextVersion++;
    }
    m_pending = {};
}

const std::vector<RTFTables::CellDefinition>* RTFTables::definitions(int level) const
{
    // Levels are 1-based; a level never defined gives null.
    if (level < 1 || static_cast<std::size_t>(level) > m_definitions.size())
        return nullptr;
    return &m_definitions[static_cast<std::size_t>(level - 1)].cells;
}

const RTFTables::CellDefinition* RTFTables::definition(int level, int column) const
{
    const auto* cells = definitions(level);
    // Also null for a column past the row's defined cells, as when a row has more \cell than
    // \cellx.
    if (!cells || column < 0 || static_cast<std::size_t>(column) >= cells->size())
        return nullptr;
    return &(*cells)[static_cast<std::size_t>(column)];
}

int RTFTables::mergedCells(int level, int column) const
{
    const CellDefinition* first = definition(level, column);
    // Only a merge's first cell spans more than one cell; continued and plain cells, and cells
    // without a definition, count 1.
    return first && first->mergeFirst ? first->mergedCells : 1;
}

void RTFTables::recordRowEdges(OpenTable& open, int level) const
{
    // Rows mostly repeat the definition before them; each distinct one is kept once, so that a
    // long run of \row costs no memory per row.
    const RowDefinition* definition = level >= 1 && static_cast<std::size_t>(level) <= m_definitions.size()
                                          ? &m_definitions[static_cast<std::size_t>(level - 1)]
                                          : nullptr;
    // Version 0 stands for no definition; m_nextVersion starts at 1, so it never matches a real
    // one.
    const std::uint64_t version = definition ? definition->version : 0;
    // A new entry is stored only for the table's first row or when the level's definition changed
    // since the last one stored.
    if (open.edges.empty() || open.edgesVersion != version) {
        std::vector<int> edges;
        if (definition) {
            for (const CellDefinition& cell : definition->cells)
                edges.push_back(cell.rightEdge);
        }
        open.edges.push_back(std::move(edges));
        open.edgesVersion = version;
    }
    // Rows between the last recorded one and this one get the newest entry too; back() is then
    // this row's.
    open.rowEdges.resize(static_cast<std::size_t>(open.row) + 1, open.edges.size() - 1);
    open.rowEdges.back() = open.edges.size() - 1;
}

RTFTables::Placement RTFTables::place(int depth)
{
    // Tables deeper than the depth are closed and laid out first, then missing levels are opened
    // with empty tables at row 0, column 0.
    depth = clampDepth(depth);
    close(static_cast<std::size_t>(depth));
    while (m_open.size() < static_cast<std::size_t>(depth))
        m_open.push_back(OpenTable{std::make_shared<TextTable>(), 0, 0, {}, {}, 0, {}, {}});

    Placement placement;
    // One block per open level, outermost first, the order layOut and noteCellStyle index blocks
    // by.
    for (std::size_t index = 0; index < m_open.size(); ++index) {
        const OpenTable& open = m_open[index];
        const int level = static_cast<int>(index) + 1;
        const int cells = mergedCells(level, open.column);
        // Until layOut the column count is by cells: a cell at column 2 merging 3 cells needs at
        // least 5 columns.
        open.table->numberOfColumns = std::max(open.table->numberOfColumns, open.column + cells);
        placement.blocks.push_back(TableCellBlock{open.table, open.row, open.column, 1, cells});
    }
    if (depth > 0) {
        // Only the innermost cell decides whether the paragraph sits in a cell another one covers.
        if (const CellDefinition* cell = definition(depth, m_open.back().column))
            placement.mergedAway = cell->mergeContinue || cell->verticalContinue;
    }
    return placement;
}

void RTFTables::noteCellStyle(const std::shared_ptr<ParagraphStyle>& style)
{
    if (!style)
        return;
    // A style is recorded per level once per run of identical styles, with the cell count place
    // put in its block; a style with fewer blocks than open tables is recorded only for the levels
    // it has.
    for (std::size_t index = 0; index < m_open.size() && index < style->textBlocks.size(); ++index) {
        OpenTable& open = m_open[index];
        if (open.placed.empty() || open.placed.back().style != style)
            open.placed.push_back(Placed{style, open.row, open.column, style->textBlocks[index].columnSpan});
    }

    if (m_open.empty())
        return;
    const int level = static_cast<int>(m_open.size());
    OpenTable& open = m_open.back();
    const CellDefinition* cell = definition(level, open.column);
    // Vertical merges are tracked only for the innermost table, and only from a cell that starts
    // one.
    if (!cell || !cell->verticalFirst)
        return;
    if (open.verticalMerges.size() <= static_cast<std::size_t>(open.column))
        open.verticalMerges.resize(static_cast<std::size_t>(open.column) + 1);
    VerticalMerge& merge = open.verticalMerges[static_cast<std::size_t>(open.column)];
    // The column's slot is reused: a merge starting on a later row first gives its finished row
    // span to the earlier merge's styles.
    if (merge.startRow != open.row) {
        applyRowSpan(merge, static_cast<std::size_t>(level - 1));
        merge = VerticalMerge{open.row, 1, {}};
    }
    if (merge.styles.empty() || merge.styles.back() != style)
        merge.styles.push_back(style);
}

void RTFTables::endCell(int level)
{
    level = clampDepth(level);
    // Level 0 and levels with no open table are ignored.
    if (level < 1 || m_open.size() < static_cast<std::size_t>(level))
        return;
    close(static_cast<std::size_t>(level)); // a cell's end ends the tables inside it
    OpenTable& open = m_open.back();
    const CellDefinition* cell = definition(level, open.column);
    if (cell && cell->verticalContinue &&
        static_cast<std::size_t>(open.column) < open.verticalMerges.size()) {
        VerticalMerge& merge = open.verticalMerges[static_cast<std::size_t>(open.column)];
        // Example: a merge begun on row 2 and continued on row 4 gets rowSpan 3.
        if (merge.startRow >= 0)
            merge.rowSpan = open.row - merge.startRow + 1; // given to the cell's styles once, at the end
    }
    // The column stops growing at maxCellsPerRow, so stray \cell words cannot push it further.
    if (open.column < static_cast<int>(maxCellsPerRow))
        ++open.column;
    open.table->numberOfColumns = std::max(open.table->numberOfColumns, open.column);
}

void RTFTables::endRow(int level)
{
    level = clampDepth(level);
    if (level < 1 || m_open.size() < static_cast<std::size_t>(level))
        return;
    close(static_cast<std::size_t>(level));
    OpenTable& open = m_open.back();
    // The definition in force at the row's end is the row's: Word repeats it there, and nested
    // rows define themselves only there.
    recordRowEdges(open, level);
    ++open.row;
    open.column = 0;
}

void RTFTables::close(std::size_t keptLevels)
{
    // Innermost tables close first, each laid out into its own block index, level minus 1.
    while (m_open.size() > keptLevels) {
        OpenTable& open = m_open.back();
        // A table whose last row has cells but no \row still records edges, from its level's
        // definition at this moment.
        if (open.column > 0 && open.rowEdges.size() <= static_cast<std::size_t>(open.row))
            recordRowEdges(open, static_cast<int>(m_open.size())); // a last row without \row
        layOut(open, m_open.size() - 1);
        m_open.pop_back();
    }
}

void RTFTables::applyRowSpan(const VerticalMerge& merge, std::size_t blockIndex)
{
    // A merge with no styles, such as a default slot, changes nothing.
    for (const auto& style : merge.styles)
        style->textBlocks[blockIndex].rowSpan = merge.rowSpan;
}

void RTFTables::layOut(OpenTable& open, std::size_t blockIndex) const
{
    // Row spans are written first; they do not depend on the grid.
    for (const VerticalMerge& merge : open.verticalMerges)
        applyRowSpan(merge, blockIndex);
    const std::vector<int> grid = gridOf(open.edges);
    if (grid.empty())
        return; // no row defined its cells: columns stay counted by cell
    int columns = static_cast<int>(grid.size());
    for (const Placed& placed : open.placed) {
        const auto row = static_cast<std::size_t>(placed.row);
        static const std::vector<int> none;
        // A row that recorded no edges counts as defining none, so its cells take one column each
        // from column 0.
        const std::vector<int>& rowEdges = row < open.rowEdges.size() ? open.edges[open.rowEdges[row]] : none;
        const int defined = static_cast<int>(rowEdges.size());
        int start;
        int end;
        // Example: grid {1000, 2000, 3000}, row edges {1000, 3000}. Cell 1 starts after boundary
        // 0, at column 1, and ends at boundary 2, spanning 2 columns. A merge's cell count is cut
        // at the row's defined cells.
        if (placed.cell < defined) {
            start = placed.cell == 0
                        ? 0
                        : columnOf(grid, rowEdges[static_cast<std::size_t>(placed.cell) - 1]) + 1;
            const int last = std::min(placed.cell + placed.cells, defined) - 1;
            // max keeps the span at least 1 when a row's edges are out of order.
            end = std::max(start, columnOf(grid, rowEdges[static_cast<std::size_t>(last)]));
        } else { // more cells than the row defined: after its last edge, one column each
            // Example: edges {1000, 3000} on grid {1000, 2000, 3000} put cell 3 at column 3 + 3 -
            // 2 = 4.
            start = (defined == 0 ? 0 : columnOf(grid, rowEdges.back()) + 1) + placed.cell - defined;
            end = start;
        }
        TableCellBlock& block = placed.style->textBlocks[blockIndex];
        block.startingColumn = start;
        block.columnSpan = end - start + 1;
        columns = std::max(columns, end + 1);
    }
    // The grid's count replaces the cell count, raised for cells placed beyond it.
    open.table->numberOfColumns = columns;
}

} // namespace brimla::rich
