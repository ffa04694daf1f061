// Image preparation for a request: decoding PNG, JPEG, TIFF, WebP, GIF or BMP, scaling and
// encoding again.

#include "FuzzSupport.h"
#include "ai/ImagePrep.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImagePrep::prepare(fuzz::bytes(data, size));
    return 0;
}
