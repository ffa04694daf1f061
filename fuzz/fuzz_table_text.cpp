// The table parser on plain text, as a conversion reads copied text or a text file: every
// detector, then the Markdown and JSON renderings of what it found.

#include "FuzzSupport.h"

#include "convert/Converter.h"
#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/TableParser.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    if (input.size() > Converter::maxTextBytes)
        return 0;
    const std::optional<ParsedTable> table = TableParser::parse(input);
    if (!table)
        return 0;
    if (table->headers())
        MarkdownTableRenderer::render(*table);
    // The renderer writes ill-formed UTF-8 as U+FFFD, so its output is always JSON.
    if (!nlohmann::json::accept(JSONRenderer::render(*table)))
        std::abort();
    return 0;
}
