// Markdown to rich text on the clipboard: Markdown to HTML, the HTML importer and the RTF writer,
// through writeRich as every paste-as-formatted runs them.

#include "FuzzSupport.h"
#include "adapters/fake/FakePasteboard.h"
#include "convert/WriteRich.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakePasteboard pasteboard;
    writeRich(fuzz::text(data, size), pasteboard);
    return 0;
}
