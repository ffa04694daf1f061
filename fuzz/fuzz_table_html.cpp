// The table parser on HTML, as a conversion reads copied HTML: the document's best table with
// its spans resolved, then its Markdown and JSON renderings.

#include "FuzzSupport.h"

#include "convert/Converter.h"
#include "convert/html/HTMLTree.h"
#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/TableParser.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view html = fuzz::text(data, size);
    if (html.size() >= Converter::tooLargeHTMLBytes)
        return 0;
    const HTMLDocument document = HTMLDocument::parse(html);
    const std::optional<ParsedTable> table = TableParser::table(document);
    if (!table)
        return 0;
    if (table->headers())
        MarkdownTableRenderer::render(*table);
    if (!nlohmann::json::accept(JSONRenderer::render(*table)))
        std::abort();
    return 0;
}
