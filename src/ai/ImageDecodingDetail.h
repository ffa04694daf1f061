#pragma once

// The readers behind decodeImage that have files of their own, and the size rules all readers share.

#include "ai/ImageDecoding.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brimla::image_decoding {

// Whether a bitmap of this size may be allocated: at most maxDecodedPixels pixels, both sides
// positive. Divides rather than multiplies, so sizes whose product overflows are refused too.
bool acceptableSize(std::int64_t width, std::int64_t height);

std::size_t byteCount(ImagePrep::Size size, int channels);

// PNG through libpng: grey 1 channel, grey and alpha 2, colour 3, colour and alpha 4; palettes
// expanded, a transparent colour or palette entries (tRNS) made alpha, 16-bit samples cut to their
// high byte, interlaced images put together. Gamma and colour profiles are not applied.
std::optional<Pixels> decodePNG(const Bytes& bytes);

// JPEG through libjpeg-turbo: grey 1 channel, colour 3; CMYK and YCCK brought to RGB. The Exif
// orientation is not applied.
std::optional<Pixels> decodeJPEG(const Bytes& bytes);

} // namespace brimla::image_decoding
