// The table parser on plain text, as a conversion reads copied text or a text file: every
// detector, then the Markdown and JSON renderings of what it found.

#include "FuzzSupport.h"
#include "RenderTable.h"
#include "convert/Converter.h"
#include "convert/table/TableParser.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    if (input.size() <= Converter::maxTextBytes)
        fuzz::renderTable(TableParser::parse(input));
    return 0;
}
