#include "ai/ImageDecodingDetail.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace brimla::image_decoding {
namespace {

// A progressive file needs about ten scans; thousands of tiny ones would keep the worker busy for
// minutes. libjpeg-turbo's own tools stop at the same count.
constexpr int maxScans = 500;

// libjpeg hands the error manager back to its handlers; the jump target travels after it.
struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Damaged files are refused without a word: libjpeg's own handlers print to standard error and
// exit. An error must not return to libjpeg, so it jumps back to the step that is running.
[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGErrors*>(info->err)->jump, 1);
}

// Data that ends before its end-of-image marker is refused, as stb refused it, rather than filled
// in grey as libjpeg would. Other warnings (stray bytes between markers, say) are dropped, and
// libjpeg carries on.
void stopAtEarlyEnd(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        jumpBack(info);
}

void dropOutput(j_common_ptr) {}

void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > maxScans)
        jumpBack(info);
}

// All C structs, so a longjmp may cross them.
struct JPEGReader {
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    jpeg_progress_mgr progress{};
};

// The two steps that call libjpeg. An error jumps back to the setjmp of the step, so their frames
// (and libjpeg's, which are C) hold no object with a destructor for the jump to skip; false then.

// Reads the header and fixes the output: grey stays grey, colour is RGB, four components stay CMYK
// (libjpeg does not turn them into RGB). Sets output_width, output_height, output_components.
bool readJPEGHeader(JPEGReader& reader, const Bytes& bytes)
{
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_create_decompress(&reader.info);
    reader.info.progress = &reader.progress;
    jpeg_mem_src(&reader.info, bytes.data(), bytes.size());
    jpeg_read_header(&reader.info, TRUE);
    switch (reader.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        reader.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        reader.info.out_color_space = JCS_CMYK;
        break;
    default:
        reader.info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_calc_output_dimensions(&reader.info);
    return true;
}

bool readJPEGRows(JPEGReader& reader, unsigned char* out, std::size_t rowBytes)
{
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_start_decompress(&reader.info);
    while (reader.info.output_scanline < reader.info.output_height) {
        JSAMPROW row = out + reader.info.output_scanline * rowBytes;
        jpeg_read_scanlines(&reader.info, &row, 1);
    }
    return true;
}

// libjpeg gives CMYK as Adobe writes it, each ink inverted (255 is none), so a colour is the
// product of its inverted ink and the inverted black; rounded as stb did.
void cmykToRGB(Pixels& pixels)
{
    const auto times = [](unsigned ink, unsigned black) {
        const unsigned product = ink * black + 128;
        return static_cast<unsigned char>((product + (product >> 8)) >> 8);
    };
    std::vector<unsigned char> rgb;
    rgb.reserve(byteCount(pixels.size, 3));
    for (std::size_t i = 0; i + 3 < pixels.data.size(); i += 4) {
        const unsigned char black = pixels.data[i + 3];
        for (std::size_t ink = 0; ink < 3; ++ink)
            rgb.push_back(times(pixels.data[i + ink], black));
    }
    pixels.data = std::move(rgb);
    pixels.channels = 3;
}

} // namespace

std::optional<Pixels> decodeJPEG(const Bytes& bytes)
{
    JPEGReader reader;
    reader.info.err = jpeg_std_error(&reader.errors.manager);
    reader.errors.manager.error_exit = jumpBack;
    reader.errors.manager.emit_message = stopAtEarlyEnd;
    reader.errors.manager.output_message = dropOutput;
    reader.progress.progress_monitor = limitScans;

    std::optional<Pixels> pixels;
    if (readJPEGHeader(reader, bytes) &&
        acceptableSize(reader.info.output_width, reader.info.output_height)) {
        pixels.emplace();
        pixels->size = {static_cast<int>(reader.info.output_width),
                        static_cast<int>(reader.info.output_height)};
        pixels->channels = reader.info.output_components;
        pixels->data.resize(byteCount(pixels->size, pixels->channels));
        const std::size_t rowBytes = static_cast<std::size_t>(pixels->size.width) * pixels->channels;
        if (!readJPEGRows(reader, pixels->data.data(), rowBytes))
            pixels.reset();
    }
    // Frees everything libjpeg allocated, whichever step stopped.
    jpeg_destroy_decompress(&reader.info);
    if (pixels && pixels->channels == 4)
        cmykToRGB(*pixels);
    return pixels;
}

} // namespace brimla::image_decoding
