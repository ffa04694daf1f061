// The web-archive reader: a property list (binary or XML) and the main resource's HTML decoded
// from its declared character set.

#include "FuzzSupport.h"
#include "convert/html/WebArchive.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    htmlFromWebArchive(fuzz::bytes(data, size));
    return 0;
}
