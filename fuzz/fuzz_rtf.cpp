// The RTF reader and RTF to Markdown, as a conversion runs them on copied RTF.

#include "FuzzSupport.h"
#include "convert/markdown/RTFToMarkdown.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<rich::AttributedString> text = RTFToMarkdown::load(fuzz::bytes(data, size));
    if (!text)
        return 0;
    if (RTFToMarkdown::hasStructure(*text))
        RTFToMarkdown::convert(*text);
    return 0;
}
