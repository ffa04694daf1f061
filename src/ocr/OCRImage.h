#pragma once

#include <cstdint>
#include <vector>

namespace brimla {

// A captured picture as the recognisers take it: 8-bit RGBA pixels (bytes in the order red, green,
// blue, alpha), rows top to bottom with no padding between them.
struct OCRImage {
    static constexpr int bytesPerPixel = 4;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * bytesPerPixel bytes

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int bytesPerLine() const { return width * bytesPerPixel; }
    friend bool operator==(const OCRImage&, const OCRImage&) = default;
};

// A rectangle of whole pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The part of the image inside `area`, cut to the image's bounds (empty when they do not meet).
OCRImage cropped(const OCRImage& image, PixelRect area);

} // namespace brimla
