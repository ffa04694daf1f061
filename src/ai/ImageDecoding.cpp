/*
 * Recognises an image format by its leading bytes and hands the data to one decoder, each of which
 * returns none on any failure. TIFF goes through libtiff, which reads the bytes in memory through
 * file-like callbacks. WebP goes through libwebp, GIF and BMP through stb, and PNG and JPEG
 * through decoders in their own files. Every decoder checks the declared size with acceptableSize
 * before it allocates a bitmap, and sizes the bitmap with byteCount.
 */
#include "ai/ImageDecoding.h"

#include "ai/ImageDecodingDetail.h"
#include "ai/StbLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <tiffio.h>
#include <webp/decode.h>

namespace brimla {
namespace image_decoding {

// Example: width 200,000 and height 600 give limit / width = 500, so a height of 600 is refused;
// their product, 120,000,000, is over the limit. A zero or negative side fails before the
// division, so it never divides by zero.
bool acceptableSize(std::int64_t width, std::int64_t height)
{
    constexpr auto limit = static_cast<std::int64_t>(maxDecodedPixels);
    return width > 0 && height > 0 && width <= limit && height <= limit / width;
}

// Multiplies in size_t, not int. Every caller here has already passed acceptableSize, so the pixel
// count is at most maxDecodedPixels.
std::size_t byteCount(ImagePrep::Size size, int channels)
{
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
           static_cast<std::size_t>(channels);
}

} // namespace image_decoding

namespace {

using namespace image_decoding;

bool hasBytesAt(const Bytes& bytes, std::size_t offset, std::string_view expected)
{
    // The length test runs first, so memcmp never reads past the data; a 3-byte input tested
    // against PNG's 8 signature bytes fails it.
    return bytes.size() >= offset + expected.size() &&
           std::memcmp(bytes.data() + offset, expected.data(), expected.size()) == 0;
}

bool isPNG(const Bytes& bytes)
{
    return hasBytesAt(bytes, 0, "\x89PNG\r\n\x1A\n");
}

bool isJPEG(const Bytes& bytes)
{
    return hasBytesAt(bytes, 0, "\xFF\xD8\xFF");
}

bool isGif(const Bytes& bytes)
{
    return hasBytesAt(bytes, 0, "GIF87a") || hasBytesAt(bytes, 0, "GIF89a");
}

bool isBmp(const Bytes& bytes)
{
    return hasBytesAt(bytes, 0, "BM");
}

bool isTIFF(const Bytes& bytes)
{
    using namespace std::string_view_literals;
    // The signatures hold a NUL byte, so they must be string_view literals; built from a plain
    // char pointer they would stop at the NUL and compare only "II*" or "MM".
    return hasBytesAt(bytes, 0, "II*\0"sv) || hasBytesAt(bytes, 0, "MM\0*"sv);
}

bool isWebp(const Bytes& bytes)
{
    // Bytes 4 to 7 of a RIFF file hold its length, so the form type "WEBP" is compared at offset
    // 8.
    return hasBytesAt(bytes, 0, "RIFF") && hasBytesAt(bytes, 8, "WEBP");
}

// libtiff reads through these from the bytes in memory, as from a read-only file.
struct MemoryFile {
    const Bytes& bytes;
    toff_t position = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // The early return also keeps the subtraction below from wrapping when a seek has gone past
    // the end.
    if (size <= 0 || file->position >= file->bytes.size())
        return 0;
    const toff_t count = std::min(static_cast<toff_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    constexpr auto failed = static_cast<toff_t>(-1);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(file->position);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(file->bytes.size());
    else if (whence != SEEK_SET)
        return failed;
    // Offsets relative to the current position or the end may be negative.
    const auto delta = static_cast<std::int64_t>(offset);
    // Refuses a target before the start or beyond int64's range. Example: position 10 and SEEK_CUR
    // with a delta of -20 gives -20 < -10, refused. A position past the end is allowed, and
    // readMemory then returns 0.
    if (delta < -base || delta > std::numeric_limits<std::int64_t>::max() - base)
        return failed;
    file->position = static_cast<toff_t>(base + delta);
    return file->position;
}

int closeMemory(thandle_t)
{
    return 0;
}

toff_t memorySize(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// Damaged files are common and are simply refused; libtiff would otherwise print every complaint
// to standard error. Returning 1 keeps the message from libtiff's process-wide handlers too.
int dropMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

std::optional<Pixels> decodeTIFF(const Bytes& bytes)
{
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                               TIFFOpenOptionsFree);
    if (!options)
        return std::nullopt;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), dropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropMessage, nullptr);
    MemoryFile file{bytes};
    // "m": no memory mapping, every read goes through readMemory.
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpenExt("image", "rm", &file, readMemory, writeNothing, seekMemory, closeMemory, memorySize,
                          mapNothing, unmapNothing, options.get()),
        TIFFClose);
    if (!tiff)
        return std::nullopt;

    // TIFFRGBAImageBegin writes its reason for refusing into this buffer, which libtiff requires
    // to hold 1024 characters.
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff.get(), 1, message))
        return std::nullopt;
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    const bool hasAlpha = image.alpha != 0;
    std::vector<std::uint32_t> raster;
    // The size is checked before the raster is allocated. TIFFRGBAImageEnd below runs on both
    // paths and releases what TIFFRGBAImageBegin set up.
    bool ok = acceptableSize(width, height);
    if (ok) {
        raster.resize(static_cast<std::size_t>(width) * height);
        // libtiff's RGBA raster otherwise starts at the bottom row, while Pixels rows run top to
        // bottom.
        image.req_orientation = ORIENTATION_TOPLEFT;
        ok = TIFFRGBAImageGet(&image, raster.data(), width, height) != 0;
    }
    TIFFRGBAImageEnd(&image);
    if (!ok)
        return std::nullopt;

    Pixels pixels{{static_cast<int>(width), static_cast<int>(height)}, hasAlpha ? 4 : 3, {}};
    pixels.data.reserve(byteCount(pixels.size, pixels.channels));
    for (const std::uint32_t packed : raster) {
        const std::uint32_t alpha = TIFFGetA(packed);
        // libtiff hands out colour premultiplied by alpha, whichever way the file stores it.
        const auto straight = [alpha](std::uint32_t channel) {
            // Example of the rounding division: channel 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. Fully transparent and fully opaque pixels pass through unchanged, and the zero
            // case never divides.
            if (alpha == 0 || alpha == 255)
                return static_cast<unsigned char>(channel);
            return static_cast<unsigned char>(
                std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
        };
        pixels.data.push_back(straight(TIFFGetR(packed)));
        pixels.data.push_back(straight(TIFFGetG(packed)));
        pixels.data.push_back(straight(TIFFGetB(packed)));
        if (hasAlpha)
            pixels.data.push_back(static_cast<unsigned char>(alpha));
    }
    return pixels;
}

std::optional<Pixels> decodeWebp(const Bytes& bytes)
{
    WebPBitstreamFeatures features{};
    // Animations would need libwebpdemux; WebPDecode refuses them, so do not allocate for one.
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.has_animation ||
        !acceptableSize(features.width, features.height))
        return std::nullopt;
    Pixels pixels{{features.width, features.height}, features.has_alpha ? 4 : 3, {}};
    pixels.data.resize(byteCount(pixels.size, pixels.channels));
    const int stride = pixels.size.width * pixels.channels;
    // The decoder's layout matches the channel count chosen above, so the stride and the buffer
    // size agree with what libwebp writes.
    const auto decodeInto = features.has_alpha ? WebPDecodeRGBAInto : WebPDecodeRGBInto;
    if (!decodeInto(bytes.data(), bytes.size(), pixels.data.data(), pixels.data.size(), stride))
        return std::nullopt;
    return pixels;
}

// GIF (its first frame) and BMP, whose signatures the caller has checked. stb picks its reader by
// the data's first bytes as well, and none of its other readers takes these.
std::optional<Pixels> decodeWithStb(const Bytes& bytes)
{
    const Result<StbLibrary>& library = StbLibrary::shared();
    // stb takes an int length, so data longer than INT_MAX is refused rather than truncated.
    if (!library || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const StbLibrary& stb = library.value();
    const auto length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // Reading only the header first lets acceptableSize refuse a vast image before stb allocates
    // anything.
    if (!stb.infoFromMemory(bytes.data(), length, &width, &height, &channels) ||
        !acceptableSize(width, height))
        return std::nullopt;
    const std::unique_ptr<unsigned char, void (*)(void*)> loaded(
        stb.loadFromMemory(bytes.data(), length, &width, &height, &channels, 0), stb.imageFree);
    // Asking for 0 channels keeps the file's own count. The size is checked again because loading
    // reports it afresh, and the channel range keeps byteCount within what stb returned.
    if (!loaded || !acceptableSize(width, height) || channels < 1 || channels > 4)
        return std::nullopt;
    const ImagePrep::Size size{width, height};
    return Pixels{size, channels,
                  std::vector<unsigned char>(loaded.get(), loaded.get() + byteCount(size, channels))};
}

} // namespace

// The signatures do not overlap, so the order of these tests picks no format over another. Data
// matching none of them is refused here, so stb never sees other formats.
std::optional<Pixels> decodeImage(const Bytes& bytes)
{
    if (isPNG(bytes))
        return image_decoding::decodePNG(bytes);
    if (isJPEG(bytes))
        return image_decoding::decodeJPEG(bytes);
    if (isTIFF(bytes))
        return decodeTIFF(bytes);
    if (isWebp(bytes))
        return decodeWebp(bytes);
    if (isGif(bytes) || isBmp(bytes))
        return decodeWithStb(bytes);
    return std::nullopt;
}

} // namespace brimla
