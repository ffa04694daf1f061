#pragma once

#include "convert/table/ParsedTable.h"

#include <string>
#include <vector>

namespace brimla {

// A GitHub-style pipe table with columns padded to a common width (in user-perceived characters,
// each column 3 to 40 wide); no alignment colons. Stateless.
class MarkdownTableRenderer final {
public:
    // The table under its keys; a key-value record as a two-column "Field" / "Value" table.
    static std::string render(const ParsedTable& table);
    // A header line, a separator line and one line per row, each ending in LF. "|" in a cell is
    // written "\|" and a line break "<br>". Cells past the header's columns are written unpadded.
    static std::string render(const std::vector<std::string>& header,
                              const std::vector<ParsedTable::Row>& rows);
};

} // namespace brimla
