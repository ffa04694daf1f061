// A table collected from rich-text cells, rendered through the table parser's finish step.

#include "convert/markdown/MarkdownWriter.h"
#include "convert/markdown/RTFToMarkdownDetail.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/TableParser.h"

#include <algorithm>
#include <cstdint>

namespace brimla::rtf_to_markdown_detail {

namespace {

// The grid is never made larger than this many cells, as in the table parser: a hostile column
// count or column index would otherwise exhaust memory. Columns past the cap are left out.
constexpr std::size_t maxGridCells = 2'000'000;

} // namespace

std::string TableBuffer::render() const
{
    std::int64_t greatestColumn = -1;
    for (const auto& [row, columns] : cells) {
        if (!columns.empty())
            greatestColumn = std::max<std::int64_t>(greatestColumn, columns.rbegin()->first);
    }
    std::int64_t width = std::max<std::int64_t>(greatestColumn + 1, table ? table->numberOfColumns : 0);
    if (!cells.empty())
        width = std::min<std::int64_t>(width, static_cast<std::int64_t>(maxGridCells / cells.size()));

    TableParser::Grid grid;
    grid.reserve(cells.size());
    for (const auto& [row, columns] : cells) {
        std::vector<std::string>& line =
            grid.emplace_back(static_cast<std::size_t>(std::max<std::int64_t>(width, 0)));
        for (const auto& [column, text] : columns) {
            if (column >= 0 && column < width)
                line[static_cast<std::size_t>(column)] = text;
        }
    }

    bool explicitHeader = false;
    if (!cells.empty()) {
        const auto firstRow = rowBold.find(cells.begin()->first);
        explicitHeader = firstRow != rowBold.end() && firstRow->second;
    }
    if (const std::optional<ParsedTable> parsed =
            TableParser::finish(grid, explicitHeader, ParsedTable::Source::rtf)) {
        // Without the renderer's final LF: blocks are joined with one blank line between them, and
        // a table from HTML (whose block is trimmed of line breaks) comes out the same way.
        std::string markdown = MarkdownTableRenderer::render(*parsed);
        if (!markdown.empty() && markdown.back() == '\n')
            markdown.pop_back();
        return markdown;
    }
    std::vector<std::string> lines;
    lines.reserve(grid.size());
    for (const std::vector<std::string>& row : grid)
        lines.push_back(MarkdownWriter::join(row, " | "));
    return MarkdownWriter::join(lines, "\n");
}

} // namespace brimla::rtf_to_markdown_detail
