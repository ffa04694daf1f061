#pragma once

#include "ocr/OCRImage.h"

#include <optional>

namespace brimla {

// The image scaled by `factor` in both directions with a Lanczos filter (three lobes), each
// channel on its own. Small screen text is read more reliably at twice its size. None when the
// image is empty or the factor gives no pixels.
std::optional<OCRImage> upscale(const OCRImage& image, double factor);

// The Lanczos window with three lobes: sinc(x) * sinc(x / 3) inside |x| < 3, else 0.
double lanczos3(double x);

} // namespace brimla
