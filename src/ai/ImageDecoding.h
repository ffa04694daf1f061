#pragma once

#include "ai/ImagePrep.h"
#include "base/Bytes.h"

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

// The first image of PNG, JPEG, GIF, BMP, TGA, PSD or PNM data; none when it is not a readable image.
std::optional<Pixels> decodeImage(const Bytes& bytes);

} // namespace brimla
