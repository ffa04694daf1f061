/*
 * Cuts a rectangle out of an RGBA picture, first clamping it to the picture's bounds and then
 * copying the part row by row.
 */
#include "ocr/OCRImage.h"

#include <algorithm>
#include <cstring>

namespace brimla {

OCRImage cropped(const OCRImage& image, PixelRect area)
{
    // Right and bottom are clamped to at least left and top, so a negative size or an area wholly
    // outside gives an empty part. For example, x -5 with width 10 on a 100-wide picture gives
    // left 0 and right 5.
    const int left = std::clamp(area.x, 0, image.width);
    const int top = std::clamp(area.y, 0, image.height);
    const int right = std::clamp(area.x + std::max(area.width, 0), left, image.width);
    const int bottom = std::clamp(area.y + std::max(area.height, 0), top, image.height);
    OCRImage part;
    if (right == left || bottom == top)
        return part;
    part.width = right - left;
    part.height = bottom - top;
    part.pixels.resize(static_cast<std::size_t>(part.bytesPerLine()) * static_cast<std::size_t>(part.height));
    const std::size_t rowBytes = static_cast<std::size_t>(part.bytesPerLine());
    for (int row = 0; row < part.height; ++row) {
        const std::size_t from =
            static_cast<std::size_t>(top + row) * static_cast<std::size_t>(image.bytesPerLine()) +
            static_cast<std::size_t>(left) * OCRImage::bytesPerPixel;
        // Rows have no padding in either picture, so one copy per row is enough; the source row
        // starts `left` pixels in.
        std::memcpy(part.pixels.data() + static_cast<std::size_t>(row) * rowBytes, image.pixels.data() + from,
                    rowBytes);
    }
    return part;
}

} // namespace brimla
