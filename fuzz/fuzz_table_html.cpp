// The table parser on HTML, as a conversion reads copied HTML: the document's best table with
// its spans resolved, then its Markdown and JSON renderings.

#include "FuzzSupport.h"
#include "RenderTable.h"
#include "convert/Converter.h"
#include "convert/html/HTMLTree.h"
#include "convert/table/TableParser.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view html = fuzz::text(data, size);
    if (html.size() < Converter::tooLargeHTMLBytes)
        fuzz::renderTable(TableParser::table(HTMLDocument::parse(html)));
    return 0;
}
