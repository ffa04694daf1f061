// Linked into every fuzz target: libFuzzer calls this once before the first input.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    brimla::fuzz::silenceLog();
    return 0;
}
