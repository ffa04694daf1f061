#pragma once

// What a conversion does with a table it found, shared by the two table-parser targets.

#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/ParsedTable.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

namespace brimla::fuzz {

// The Markdown form (only a table with a header row has one) and the JSON form. The JSON renderer
// writes ill-formed UTF-8 as U+FFFD, so its output is always JSON: anything else aborts.
inline void renderTable(const std::optional<ParsedTable>& table)
{
    if (!table)
        return;
    if (table->headers())
        MarkdownTableRenderer::render(*table);
    if (!nlohmann::json::accept(JSONRenderer::render(*table)))
        std::abort();
}

} // namespace brimla::fuzz
