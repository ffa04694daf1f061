#pragma once

#include "base/Result.h"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

namespace brimla {

// The stb functions this program calls, resolved from the shared library at run time rather than
// linked: only a picture sent to a model (and a GIF or BMP read for one) needs them, and a library
// that is merely linked is mapped, relocated and partly resident from the start.
struct StbLibrary {
    decltype(&stbi_info_from_memory) infoFromMemory;
    decltype(&stbi_load_from_memory) loadFromMemory;
    decltype(&stbi_image_free) imageFree;
    decltype(&stbir_resize_uint8_generic) resizeUint8Generic;
    decltype(&stbi_write_png_to_func) writePNGToFunc;
    decltype(&stbi_write_jpg_to_func) writeJPGToFunc;

    // The system's stb, loaded at the first call and kept for the life of the process; every later
    // call gives the same answer. Safe from several threads at once.
    static const Result<StbLibrary>& shared();
    // Loads the shared object named `file` (as dlopen finds it) and resolves every function, or
    // says which library or function is missing.
    static Result<StbLibrary> load(const char* file);
};

} // namespace brimla
