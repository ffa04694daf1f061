#pragma once

// Tables of an RTF document. A row is defined by \trowd and one \cellx (the cell's right edge)
// per cell, with merge flags; its cells' paragraphs carry \intbl (\itapN inside nested tables);
// \cell and \row (\nestcell, \nestrow) end cells and rows. Consecutive rows form one table until
// a paragraph outside it. When a table ends, its cells are placed on the grid that all rows' cell
// edges make, so a cell as wide as two cells of another row spans two columns.

#include "convert/rich/AttributedString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brimla::rich {

class RTFTables final {
public:
    // Deeper nesting than this is read as the deepest level.
    static constexpr int maxDepth = 16;

    enum class Merge : std::uint8_t { first, continued, verticalFirst, verticalContinued };

    // Row definitions: level 1 is the outermost table.
    void beginRowDefinition(int level);
    void setMerge(Merge merge);
    void endCellDefinition(int rightEdge); // \cellx

    struct Placement {
        std::vector<TableCellBlock> blocks; // outermost first; empty outside tables
        bool mergedAway = false;            // a cell another one absorbed
    };
    // Where a paragraph at this table depth goes. Depth 0 ends every table; a smaller depth than
    // before ends the tables nested deeper.
    Placement place(int depth);

    // The style a cell's paragraph got with the blocks of `place`. Its blocks are final once
    // their tables have ended.
    void noteCellStyle(const std::shared_ptr<ParagraphStyle>& style);

    void endCell(int level);
    void endRow(int level);
    void endAll() { close(0); }

private:
    struct CellDefinition {
        int rightEdge = 0;
        int mergedCells = 1; // for the first of merged cells: it and the ones merged into it
        bool mergeFirst = false;
        bool mergeContinue = false;
        bool verticalFirst = false;
        bool verticalContinue = false;
    };
    struct VerticalMerge {
        int startRow = -1;
        int rowSpan = 1;
        std::vector<std::shared_ptr<ParagraphStyle>> styles;
    };
    // A paragraph style holding a cell of this table, and where the cell is by count.
    struct Placed {
        std::shared_ptr<ParagraphStyle> style;
        int row = 0;
        int cell = 0;
        int cells = 1; // cells merged into it with \clmgf/\clmrg
    };
    struct OpenTable {
        std::shared_ptr<TextTable> table;
        int row = 0;
        int column = 0;
        std::vector<VerticalMerge> verticalMerges; // by column
        // The cell edges of the rows: each distinct row definition once, and which one each row used.
        std::vector<std::vector<int>> edges;
        std::uint64_t edgesVersion = 0;
        std::vector<std::size_t> rowEdges;
        std::vector<Placed> placed;
    };
    struct RowDefinition {
        std::vector<CellDefinition> cells;
        std::uint64_t version = 0; // changes with every change of the cells
    };

    const std::vector<CellDefinition>* definitions(int level) const;
    const CellDefinition* definition(int level, int column) const;
    int mergedCells(int level, int column) const;
    void recordRowEdges(OpenTable& open, int level) const;
    void close(std::size_t keptLevels);
    static void applyRowSpan(const VerticalMerge& merge, std::size_t blockIndex);
    void layOut(OpenTable& open, std::size_t blockIndex) const;

    std::vector<RowDefinition> m_definitions; // by level - 1
    std::uint64_t m_nextVersion = 1;
    CellDefinition m_pending;
    int m_mergeStart = -1; // the cell the next \clmrg cell merges into
    int m_definingLevel = 1;
    std::vector<OpenTable> m_open; // by level - 1
};

} // namespace brimla::rich
