// ImagePrep::prepare on a 4000 × 3000 screenshot (PNG) and photo (JPEG), and the steps it is made
// of (decoding with libpng or libjpeg-turbo, scaling and encoding with stb), measured one by one, to
// show where its time goes; stb's decoder, which read both before, beside them. Figures in
// docs/performance.md.

#include "AIBenchInputs.h"
#include "ai/ImageDecoding.h"
#include "ai/ImagePrep.h"
#include "base/Base64.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
#include <string>
#include <vector>

namespace brimla::bench {
namespace {

constexpr int pictureWidth = 4000;
constexpr int pictureHeight = 3000;
constexpr int photoQuality = 90;

enum class Picture { screenshot, photo };

// Made once per run: drawing and encoding them takes seconds.
const Bytes& input(Picture picture)
{
    // Function-local statics are built on the first call and shared by every benchmark after it,
    // so the seconds of drawing fall outside any timed loop. Both are built on that first call,
    // whichever picture it asks for.
    static const Bytes screenshot = screenshotPNG(pictureWidth, pictureHeight);
    static const Bytes photo = photoJPEG(pictureWidth, pictureHeight, photoQuality);
    return picture == Picture::screenshot ? screenshot : photo;
}

void benchmarkPrepare(benchmark::State& state, Picture picture)
{
    const Bytes& data = input(picture);
    // Prepared once outside the loop to stop early through require when the picture cannot be
    // prepared, and to supply the counters. The base64 is decoded back so that out_bytes counts
    // the encoded image bytes and base64_bytes counts the text that carries them.
    const std::optional<PreparedImage> expected = ImagePrep::prepare(data);
    require(expected.has_value(), "the picture was not prepared");
    const std::optional<Bytes> sent = base64::decode(expected->base64);
    require(sent.has_value(), "the prepared picture is not base64");
    for (auto _ : state) {
        std::optional<PreparedImage> prepared = ImagePrep::prepare(data);
        benchmark::DoNotOptimize(prepared);
    }
    state.counters["in_bytes"] = static_cast<double>(data.size());
    state.counters["out_bytes"] = static_cast<double>(sent->size());
    state.counters["base64_bytes"] = static_cast<double>(expected->base64.size());
    // The label shows which media type ImagePrep chose for this picture.
    state.SetLabel(expected->mediaType);
}
BENCHMARK_CAPTURE(benchmarkPrepare, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkPrepare, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

// The steps below repeat the calls ImagePrep.cpp makes, with its parameters; they have to follow it
// when it changes.

struct Pixels {
    // Interleaved 8-bit samples, row after row with no padding, with as many channels per pixel as
    // the decoder reported.
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> data;
};

Pixels decoded(const Bytes& data)
{
    Pixels pixels;
    // The unique_ptr, with stbi_image_free as its deleter, frees stb's buffer once its bytes have
    // been copied out.
    const std::unique_ptr<unsigned char, void (*)(void*)> loaded(
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &pixels.width, &pixels.height,
                              &pixels.channels, 0),
        stbi_image_free);
    require(loaded != nullptr, "the picture does not decode");
    // Copies width × height × channels bytes. For example, a 4000 × 3000 picture with 3 channels
    // is 36,000,000 bytes.
    pixels.data.assign(loaded.get(), loaded.get() + static_cast<std::size_t>(pixels.width) * pixels.height *
                                                        pixels.channels);
    return pixels;
}

Pixels resized(const Pixels& source)
{
    // The target size comes from ImagePrep itself, so this step scales to the same size prepare
    // would.
    const ImagePrep::Size size = ImagePrep::scaledSize({source.width, source.height});
    Pixels result{size.width, size.height, source.channels, {}};
    result.data.resize(static_cast<std::size_t>(size.width) * size.height * source.channels);
    // stb needs the index of the alpha sample to weight colour by it: 3 for four channels, 1 for
    // grey with alpha, and none for grey or RGB.
    const int alphaChannel = source.channels == 4 ? 3 : source.channels == 2 ? 1 : STBIR_ALPHA_CHANNEL_NONE;
    // Strides of 0 tell stb that the rows are packed. The Mitchell filter, clamped edges and
    // linear colour space are meant to match ImagePrep.cpp, as the note above says.
    const int ok =
        stbir_resize_uint8_generic(source.data.data(), source.width, source.height, 0, result.data.data(),
                                   size.width, size.height, 0, source.channels, alphaChannel, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
    require(ok != 0, "the picture does not resize");
    return result;
}

// The stb writers call this with each chunk of output as it is produced, and it appends the chunk
// to the Bytes passed as context.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

Bytes png(const Pixels& pixels)
{
    Bytes out;
    // The row stride is width × channels, matching the packed layout of Pixels.
    stbi_write_png_to_func(appendBytes, &out, pixels.width, pixels.height, pixels.channels,
                           pixels.data.data(), pixels.width * pixels.channels);
    return out;
}

Bytes jpeg(const Pixels& pixels)
{
    Bytes out;
    // Encodes at ImagePrep::jpegQuality, not at photoQuality, which only sets how the input photo
    // is made.
    stbi_write_jpg_to_func(appendBytes, &out, pixels.width, pixels.height, pixels.channels,
                           pixels.data.data(), ImagePrep::jpegQuality);
    return out;
}

void decode(benchmark::State& state, Picture picture)
{
    const Bytes& data = input(picture);
    for (auto _ : state) {
        // Qualified because this file's own Pixels would otherwise hide the decoder's type.
        std::optional<brimla::Pixels> pixels = decodeImage(data);
        benchmark::DoNotOptimize(pixels);
    }
    // Decoded once more after timing, only to check that decoding succeeds and to report the
    // channel count the decoder chose.
    const std::optional<brimla::Pixels> pixels = decodeImage(data);
    require(pixels.has_value(), "the picture does not decode");
    state.counters["channels"] = pixels->channels;
}
BENCHMARK_CAPTURE(decode, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

// stb's decoder, which read PNG and JPEG before they had readers of their own.
void decodeStb(benchmark::State& state, Picture picture)
{
    const Bytes& data = input(picture);
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* loaded =
            stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels, 0);
        benchmark::DoNotOptimize(loaded);
        // Freed inside the loop, so each iteration pays for its own allocation and no buffers pile
        // up.
        stbi_image_free(loaded);
    }
    const Pixels pixels = decoded(data);
    state.counters["channels"] = pixels.channels;
}
BENCHMARK_CAPTURE(decodeStb, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeStb, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

void resize(benchmark::State& state, Picture picture)
{
    // Decoded before the loop, so only the scaling is timed.
    const Pixels pixels = decoded(input(picture));
    for (auto _ : state) {
        Pixels smaller = resized(pixels);
        benchmark::DoNotOptimize(smaller);
    }
}
BENCHMARK_CAPTURE(resize, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resize, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

// Both encoders on the scaled picture: ImagePrep always writes the PNG and writes the JPEG as well
// when the PNG is over its limit.
void encodePNG(benchmark::State& state, Picture picture)
{
    // Decoding and scaling happen before the loop, so only the encoding is timed, on the same
    // scaled size that prepare would encode.
    const Pixels pixels = resized(decoded(input(picture)));
    for (auto _ : state) {
        Bytes out = png(pixels);
        benchmark::DoNotOptimize(out);
    }
    const std::size_t size = png(pixels).size();
    state.counters["out_bytes"] = static_cast<double>(size);
    // Set to 1 when this picture's PNG is larger than ImagePrep::maxPNGBytes, the case in which
    // prepare goes on to write the JPEG as well.
    state.counters["over_limit"] = size > ImagePrep::maxPNGBytes ? 1 : 0;
}
BENCHMARK_CAPTURE(encodePNG, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodePNG, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

void encodeJPEG(benchmark::State& state, Picture picture)
{
    const Pixels pixels = resized(decoded(input(picture)));
    for (auto _ : state) {
        Bytes out = jpeg(pixels);
        benchmark::DoNotOptimize(out);
    }
    state.counters["out_bytes"] = static_cast<double>(jpeg(pixels).size());
}
BENCHMARK_CAPTURE(encodeJPEG, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeJPEG, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

void encodeBase64(benchmark::State& state, Picture picture)
{
    const std::optional<PreparedImage> prepared = ImagePrep::prepare(input(picture));
    require(prepared.has_value(), "the picture was not prepared");
    // Encodes the very bytes that prepare sent, recovered from its base64, so this times the last
    // step on its real input.
    const Bytes sent = *base64::decode(prepared->base64);
    for (auto _ : state) {
        std::string text = base64::encode(sent);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK_CAPTURE(encodeBase64, screenshotPNG, Picture::screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeBase64, photoJPEG, Picture::photo)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brimla::bench
