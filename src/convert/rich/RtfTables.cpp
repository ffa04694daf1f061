/*
 * Tracks RTF table state as paragraphs arrive. Row definitions are collected per nesting level
 * through beginRowDefinition, setMerge and endCellDefinition, while place, endCell and endRow walk
 * a stack of open tables, one per level, that reads those definitions. place returns one
 * TableCellBlock per open level, with the column span taken from the current definition, and marks
 * cells that a horizontal or vertical merge absorbed. noteCellStyle records the paragraph styles
 * of a cell that starts a vertical merge, so endCell can later write their row span when a
 * continuing cell ends. Definitions stay in force until the next beginRowDefinition at the same
 * level, so later rows reuse them.
 */
#include "convert/rich/RtfTables.h"

#include <algorithm>

namespace brimla::rich {
namespace {

// Word allows 63 cells a row; anything far beyond is garbage and must not grow memory.
constexpr std::size_t maxCellsPerRow = 1000;

// Negative depths read as 0 and anything above maxDepth reads as maxDepth.
int clampDepth(int depth)
{
    return std::clamp(depth, 0, RtfTables::maxDepth);
}

} // namespace

void RtfTables::beginRowDefinition(int level)
{
    // Level 0 is raised to 1 because definitions are indexed by level - 1. Growing the vector
    // keeps the outer levels' definitions, and clearing drops only this level's old cells.
    m_definingLevel = std::max(1, clampDepth(level));
    if (m_definitions.size() < static_cast<std::size_t>(m_definingLevel))
        m_definitions.resize(static_cast<std::size_t>(m_definingLevel));
    m_definitions[static_cast<std::size_t>(m_definingLevel - 1)].clear();
    // Merge flags set before the first cellx then belong to the first cell, not to leftovers from
    // the previous row.
    m_pending = {};
}

void RtfTables::setMerge(Merge merge)
{
    // Flags accumulate in m_pending until endCellDefinition stores them with the next cell.
    switch (merge) {
    case Merge::First:
        m_pending.mergeFirst = true;
        break;
    case Merge::Continue:
        m_pending.mergeContinue = true;
        break;
    case Merge::VerticalFirst:
        m_pending.verticalFirst = true;
        break;
    case Merge::VerticalContinue:
        m_pending.verticalContinue = true;
        break;
    }
}

void RtfTables::endCellDefinition()
{
    // Resizing again covers a cellx that arrives with no beginRowDefinition before it, at the
    // default level 1.
    if (m_definitions.size() < static_cast<std::size_t>(m_definingLevel))
        m_definitions.resize(static_cast<std::size_t>(m_definingLevel));
    auto& cells = m_definitions[static_cast<std::size_t>(m_definingLevel - 1)];
    // Cells past the limit are dropped, but the pending flags are still reset.
    if (cells.size() < maxCellsPerRow)
        cells.push_back(m_pending);
    m_pending = {};
}

const RtfTables::CellDefinition* RtfTables::definition(int level, int column) const
{
    // Null for level 0 or below, for a level never defined, or for a column past the defined
    // cells, so callers treat undefined cells as plain.
    if (level < 1 || static_cast<std::size_t>(level) > m_definitions.size() || column < 0)
        return nullptr;
    const auto& cells = m_definitions[static_cast<std::size_t>(level - 1)];
    return static_cast<std::size_t>(column) < cells.size() ? &cells[static_cast<std::size_t>(column)]
                                                           : nullptr;
}

// Counts the run of mergeContinue cells directly after a mergeFirst cell. For example, flags
// First, Continue, Continue, none give a span of 3 at column 0 and 1 at column 3. A continuing
// cell with no First before it gets 1.
int RtfTables::columnSpan(int level, int column) const
{
    const CellDefinition* first = definition(level, column);
    if (!first || !first->mergeFirst)
        return 1;
    int span = 1;
    while (const CellDefinition* next = definition(level, column + span)) {
        if (!next->mergeContinue)
            break;
        ++span;
    }
    return span;
}

RtfTables::Placement RtfTables::place(int depth)
{
    depth = clampDepth(depth);
    // Shrinking drops the deeper open tables, and growing pushes fresh tables at row 0, column 0.
    if (m_open.size() > static_cast<std::size_t>(depth))
        m_open.resize(static_cast<std::size_t>(depth));
    while (m_open.size() < static_cast<std::size_t>(depth))
        m_open.push_back(OpenTable{std::make_shared<TextTable>(), 0, 0, {}});

    Placement placement;
    for (std::size_t index = 0; index < m_open.size(); ++index) {
        const OpenTable& open = m_open[index];
        const int level = static_cast<int>(index) + 1;
        // A paragraph widens its table to at least column + 1 even before its cell ends.
        open.table->numberOfColumns = std::max(open.table->numberOfColumns, open.column + 1);
        placement.blocks.push_back(
            TableCellBlock{open.table, open.row, open.column, 1, columnSpan(level, open.column)});
    }
    // The merge flag comes from the innermost level's current column. At depth 0 definition
    // returns null, so mergedAway stays false.
    if (const CellDefinition* cell = definition(depth, depth > 0 ? m_open.back().column : 0))
        placement.mergedAway = cell->mergeContinue || cell->verticalContinue;
    return placement;
}

void RtfTables::noteCellStyle(const std::shared_ptr<ParagraphStyle>& style)
{
    if (m_open.empty() || !style)
        return;
    const int level = static_cast<int>(m_open.size());
    OpenTable& open = m_open.back();
    const CellDefinition* cell = definition(level, open.column);
    if (!cell || !cell->verticalFirst)
        return;
    if (open.verticalMerges.size() <= static_cast<std::size_t>(open.column))
        open.verticalMerges.resize(static_cast<std::size_t>(open.column) + 1);
    VerticalMerge& merge = open.verticalMerges[static_cast<std::size_t>(open.column)];
    // A different start row replaces any earlier merge in this column, so a later vertical merge
    // further down begins with an empty style list.
    if (merge.startRow != open.row)
        merge = VerticalMerge{open.row, {}};
    // A style repeated by consecutive paragraphs is kept once.
    if (merge.styles.empty() || merge.styles.back() != style)
        merge.styles.push_back(style);
}

void RtfTables::endCell(int level)
{
    level = clampDepth(level);
    if (level < 1 || m_open.size() < static_cast<std::size_t>(level))
        return;
    m_open.resize(static_cast<std::size_t>(level)); // a cell's end ends the tables inside it
    OpenTable& open = m_open.back();
    const CellDefinition* cell = definition(level, open.column);
    // On each continuing cell, every recorded style of the starting cell gets a rowSpan covering
    // the start row through this one. For example, a start at row 2 and a continuing cell at row 4
    // give a span of 3. Styles with fewer text blocks than this level are skipped.
    if (cell && cell->verticalContinue &&
        static_cast<std::size_t>(open.column) < open.verticalMerges.size()) {
        VerticalMerge& merge = open.verticalMerges[static_cast<std::size_t>(open.column)];
        if (merge.startRow >= 0) {
            for (const auto& style : merge.styles) {
                if (style->textBlocks.size() >= static_cast<std::size_t>(level))
                    style->textBlocks[static_cast<std::size_t>(level - 1)].rowSpan =
                        open.row - merge.startRow + 1;
            }
        }
    }
    // The column stops at maxCellsPerRow, so malformed input cannot push it higher.
    if (open.column < static_cast<int>(maxCellsPerRow))
        ++open.column;
    // numberOfColumns here counts the cells already ended in this row.
    open.table->numberOfColumns = std::max(open.table->numberOfColumns, open.column);
}

void RtfTables::endRow(int level)
{
    level = clampDepth(level);
    if (level < 1 || m_open.size() < static_cast<std::size_t>(level))
        return;
    m_open.resize(static_cast<std::size_t>(level));
    OpenTable& open = m_open.back();
    // A row whose definition has more cells than were ended still widens the table to the defined
    // count.
    if (static_cast<std::size_t>(level) <= m_definitions.size()) {
        const auto defined = static_cast<int>(m_definitions[static_cast<std::size_t>(level - 1)].size());
        open.table->numberOfColumns = std::max(open.table->numberOfColumns, defined);
    }
    ++open.row;
    open.column = 0;
}

} // namespace brimla::rich
