#pragma once

// An ICU converter (UConverter) owned by a unique_ptr that closes it. Included only by the files
// that convert character sets, so ICU's converter header stays out of every other one.

#include <memory>
#include <unicode/ucnv.h>

namespace brimla {

struct ICUConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ICUConverterPtr = std::unique_ptr<UConverter, ICUConverterClose>;

} // namespace brimla
