#include "ai/ImageDecodingDetail.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>

namespace brimla::image_decoding {
namespace {

struct MemorySource {
    const Bytes* bytes = nullptr;
    std::size_t position = 0;
};

// libpng asks for exactly `count` bytes; data that ends sooner is a damaged file.
void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->bytes->size() - source->position)
        png_error(png, "cut short");
    std::memcpy(out, source->bytes->data() + source->position, count);
    source->position += count;
}

// Damaged files are refused without a word: libpng's own handlers would print to standard error.
// An error must not return to libpng, so it jumps back to the step that is running.
[[noreturn]] void jumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void dropWarning(png_structp, png_const_charp) {}

struct PNGReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PNGReader() : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, dropWarning))
    {
        if (png)
            info = png_create_info_struct(png);
    }
    ~PNGReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PNGReader(const PNGReader&) = delete;
    PNGReader& operator=(const PNGReader&) = delete;
};

struct PNGShape {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    png_size_t rowBytes = 0;
};

// The two steps that call libpng. An error jumps back to the setjmp of the step, so their frames
// (and libpng's, which are C) hold no object with a destructor for the jump to skip; false then.

bool readPNGHeader(png_structp png, png_infop info, PNGShape& shape)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    // The same bitmaps stb made: 8 bits a sample, grey stays grey, transparency becomes alpha.
    png_set_expand(png); // palette to colour, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    shape.width = png_get_image_width(png, info);
    shape.height = png_get_image_height(png, info);
    shape.channels = png_get_channels(png, info);
    shape.rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readPNGRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

} // namespace

std::optional<Pixels> decodePNG(const Bytes& bytes)
{
    PNGReader reader;
    if (!reader.info)
        return std::nullopt;
    MemorySource source{&bytes, 0};
    png_set_read_fn(reader.png, &source, readFromMemory);

    PNGShape shape;
    if (!readPNGHeader(reader.png, reader.info, shape) || !acceptableSize(shape.width, shape.height) ||
        shape.channels < 1 || shape.channels > 4 ||
        shape.rowBytes != static_cast<png_size_t>(shape.width) * static_cast<png_size_t>(shape.channels))
        return std::nullopt;

    Pixels pixels{{static_cast<int>(shape.width), static_cast<int>(shape.height)}, shape.channels, {}};
    pixels.data.resize(byteCount(pixels.size, pixels.channels));
    std::vector<png_bytep> rows(shape.height);
    for (png_uint_32 row = 0; row < shape.height; ++row)
        rows[row] = pixels.data.data() + row * shape.rowBytes;
    if (!readPNGRows(reader.png, rows.data()))
        return std::nullopt;
    return pixels;
}

} // namespace brimla::image_decoding
