// HTML bytes as a file brings them (byte-order mark or meta tag decoding), the element tree, and
// HTML to Markdown, as a conversion runs them.

#include "FuzzSupport.h"
#include "convert/Converter.h"
#include "convert/html/HTMLBytes.h"
#include "convert/html/HTMLTree.h"
#include "convert/markdown/HTMLToMarkdown.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string html = htmlTextFromBytes(fuzz::text(data, size));
    if (html.size() >= Converter::tooLargeHTMLBytes)
        return 0;
    const HTMLDocument document = HTMLDocument::parse(html);
    HTMLToMarkdown::convert(document);
    return 0;
}
