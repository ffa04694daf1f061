/*
 * Resolves six stb image functions from a shared library at run time. `load` binds each one by its
 * symbol name into a fresh struct, and `shared` keeps the result of loading the system copy for
 * the whole process.
 */
#include "ai/StbLibrary.h"

#include "base/RuntimeLibrary.h"

namespace brimla {

Result<StbLibrary> StbLibrary::load(const char* file)
{
    // Value-initialised, so every function pointer is null until it is bound.
    StbLibrary library{};
    const Status loaded = loadLibrary(file, "stb", [&library](LibrarySymbols& symbols) {
        symbols.bind(library.infoFromMemory, "stbi_info_from_memory");
        symbols.bind(library.loadFromMemory, "stbi_load_from_memory");
        symbols.bind(library.imageFree, "stbi_image_free");
        symbols.bind(library.resizeUint8Generic, "stbir_resize_uint8_generic");
        symbols.bind(library.writePNGToFunc, "stbi_write_png_to_func");
        symbols.bind(library.writeJPGToFunc, "stbi_write_jpg_to_func");
    });
    if (!loaded)
        return loaded.error();
    return library;
}

const Result<StbLibrary>& StbLibrary::shared()
{
    // A function-local static is initialised only once, even when several threads call at the same
    // time. A failed load is kept as well, so it is never retried.
    static const Result<StbLibrary> library = load("libstb.so.0");
    return library;
}

} // namespace brimla
