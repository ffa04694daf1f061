#pragma once

#include "ai/ImagePrep.h"
#include "base/Bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brimla {

// A bitmap, rows top to bottom, 8 bits per channel; 1 to 4 channels (grey, grey and alpha, RGB, RGBA),
// colour not premultiplied by alpha.
struct Pixels {
    ImagePrep::Size size;
    int channels = 0;
    std::vector<unsigned char> data;
};

// Images with more pixels than this are refused before their bitmap is allocated, so a few bytes
// claiming a vast image cannot make us allocate gigabytes (at 4 channels this is 400 MB).
inline constexpr std::uint64_t maxDecodedPixels = 100'000'000;

// The first image or page of the data, the format recognised by its first bytes: PNG with libpng,
// JPEG with libjpeg-turbo, TIFF with libtiff, WebP with libwebp, GIF and BMP with stb. None for any
// other format (stb's other readers are never reached), when the data is not a readable image, or
// when it has more than maxDecodedPixels pixels. Reads only memory and writes nothing to standard
// error.
std::optional<Pixels> decodeImage(const Bytes& bytes);

} // namespace brimla
