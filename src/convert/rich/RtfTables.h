#pragma once

// Tables of an RTF document. A row is defined by \trowd and one \cellx per cell (with merge
// flags), and its cells' paragraphs carry \intbl (\itapN inside nested tables); \cell and \row
// (\nestcell, \nestrow) end cells and rows. Consecutive rows form one table until a paragraph
// outside any table. Columns are counted by cell, a merged cell spanning the cells it absorbed.

#include "convert/rich/AttributedString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brimla::rich {

class RtfTables final {
public:
    // Deeper nesting than this is read as the deepest level.
    static constexpr int maxDepth = 16;

    enum class Merge : std::uint8_t { First, Continue, VerticalFirst, VerticalContinue };

    // Row definitions: level 1 is the outermost table.
    void beginRowDefinition(int level);
    void setMerge(Merge merge);
    void endCellDefinition(); // \cellx

    struct Placement {
        std::vector<TableCellBlock> blocks; // outermost first; empty outside tables
        bool mergedAway = false;            // a cell another one absorbed
    };
    // Where a paragraph at this table depth goes. Depth 0 ends every table; a smaller depth than
    // before ends the tables nested deeper.
    Placement place(int depth);

    // The style a cell's paragraph got; a cell that starts a vertical merge grows its row span
    // as the cells it absorbs end.
    void noteCellStyle(const std::shared_ptr<ParagraphStyle>& style);

    void endCell(int level);
    void endRow(int level);

private:
    struct CellDefinition {
        bool mergeFirst = false;
        bool mergeContinue = false;
        bool verticalFirst = false;
        bool verticalContinue = false;
    };
    struct VerticalMerge {
        int startRow = -1;
        std::vector<std::shared_ptr<ParagraphStyle>> styles;
    };
    struct OpenTable {
        std::shared_ptr<TextTable> table;
        int row = 0;
        int column = 0;
        std::vector<VerticalMerge> verticalMerges; // by column
    };

    const CellDefinition* definition(int level, int column) const;
    int columnSpan(int level, int column) const;

    std::vector<std::vector<CellDefinition>> m_definitions; // by level - 1
    CellDefinition m_pending;
    int m_definingLevel = 1;
    std::vector<OpenTable> m_open; // by level - 1
};

} // namespace brimla::rich
