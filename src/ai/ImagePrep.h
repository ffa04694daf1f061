#pragma once

#include "ai/PreparedImage.h"
#include "base/Bytes.h"

#include <optional>

namespace brimla {

// Makes an image file fit for a request: the first image or page of PNG, JPEG, TIFF, WebP, GIF or
// BMP data (at most 100,000,000 pixels), its longer side brought down to 1568 pixels, as PNG, or as
// JPEG when the PNG would exceed 4,000,000 bytes. Synchronous and CPU-bound: run it off the main
// thread.
class ImagePrep final {
public:
    ImagePrep() = delete;

    static constexpr int maxSide = 1568;
    static constexpr std::size_t maxPNGBytes = 4'000'000;
    static constexpr int jpegQuality = 85; // 0.85 on a 0-1 scale

    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    // None when the data is not a readable image or cannot be encoded.
    static std::optional<PreparedImage> prepare(const Bytes& data);
    // The size an image is sent at: scaled by 1568 / longer side when that side is longer,
    // each product truncated and at least 1.
    static Size scaledSize(Size original);
};

} // namespace brimla
