/*
 * Scales an RGBA image with a separable Lanczos-3 filter. Tap tables are built once for each axis.
 * A horizontal pass writes float rows at the new width and the source height, and a vertical pass
 * blends those rows into rounded bytes. Source indices past the border are clamped to the edge
 * pixel.
 */
#include "ocr/Upscale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

namespace brimla {

namespace {

constexpr double lobes = 3;
// Larger results are refused rather than allocated: 2^28 pixels is 1 GiB of RGBA.
constexpr double maximumPixels = 268'435'456.0;

// For each output position along one axis: the first source index and the normalised weights of
// the source positions from there on (edges repeat the border pixel).
struct Taps {
    std::vector<int> first;
    std::vector<float> weights; // `count` per output position
    int count = 0;
};

Taps tapsFor(int outputLength, double factor)
{
    // Scaling down widens the filter so that every source pixel contributes.
    const double support = lobes * std::max(1.0, 1.0 / factor);
    // Distances are divided by the stretch, which spreads the kernel over 1 / factor source pixels
    // when shrinking; at factor 0.5 both values are 2, support is 6 and there are 13 taps.
    const double stretch = std::max(1.0, 1.0 / factor);
    Taps taps;
    taps.count = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(static_cast<std::size_t>(outputLength));
    taps.weights.resize(static_cast<std::size_t>(outputLength) * static_cast<std::size_t>(taps.count));
    for (int out = 0; out < outputLength; ++out) {
        // At factor 2 there is support 3, stretch 1 and 7 taps. Output 0 has centre 0.5 / 2 - 0.5
        // = -0.25 and first tap floor(-3.25) + 1 = -3, so it covers sources -3 to 3; the last of
        // these lies 3.25 away and weighs 0.
        const double centre = (out + 0.5) / factor - 0.5;
        const int first = static_cast<int>(std::floor(centre - support)) + 1;
        taps.first[static_cast<std::size_t>(out)] = first;
        float* weights = &taps.weights[static_cast<std::size_t>(out) * static_cast<std::size_t>(taps.count)];
        double total = 0;
        for (int k = 0; k < taps.count; ++k) {
            const double weight = lanczos3((first + k - centre) / stretch);
            weights[k] = static_cast<float>(weight);
            total += weight;
        }
        // Normalised so that each output's weights sum to 1 and a flat area keeps its value;
        // clamped edge taps repeat the border instead of losing weight.
        for (int k = 0; k < taps.count; ++k)
            weights[k] = static_cast<float>(weights[k] / total);
    }
    return taps;
}

std::uint8_t toByte(float value)
{
    // Lanczos weights go negative beside edges, so sums can overshoot below 0 or above 255; they
    // are rounded, then clamped.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

double lanczos3(double x)
{
    // The removable singularity at 0 is given its limit, 1, instead of computing 0 / 0.
    if (x == 0)
        return 1;
    if (std::abs(x) >= lobes)
        return 0;
    const double pix = std::numbers::pi * x;
    return lobes * std::sin(pix) * std::sin(pix / lobes) / (pix * pix);
}

std::optional<OCRImage> upscale(const OCRImage& image, double factor)
{
    // The test !(factor > 0) also rejects NaN.
    if (image.isEmpty() || !(factor > 0) || !std::isfinite(factor))
        return std::nullopt;
    const double width = std::round(image.width * factor);
    const double height = std::round(image.height * factor);
    // The size is checked in double before any int conversion or allocation; for example, 100 × 40
    // at factor 2 becomes 200 × 80.
    if (width < 1 || height < 1 || width * height > maximumPixels)
        return std::nullopt;

    constexpr int channels = OCRImage::bytesPerPixel;
    OCRImage scaled;
    scaled.width = static_cast<int>(width);
    scaled.height = static_cast<int>(height);
    const Taps across = tapsFor(scaled.width, factor);
    const Taps down = tapsFor(scaled.height, factor);

    // Rows first, into floats, so the second pass works on unrounded values.
    std::vector<float> rows(static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(image.height) *
                            channels);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* source = &image.pixels[static_cast<std::size_t>(y) * image.bytesPerLine()];
        float* target =
            &rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(scaled.width) * channels];
        for (int x = 0; x < scaled.width; ++x) {
            const int first = across.first[static_cast<std::size_t>(x)];
            const float* weights = &across.weights[static_cast<std::size_t>(x) * across.count];
            float sum[channels] = {};
            for (int k = 0; k < across.count; ++k) {
                const int at = std::clamp(first + k, 0, image.width - 1) * channels;
                for (int c = 0; c < channels; ++c)
                    sum[c] += weights[k] * source[at + c];
            }
            for (int c = 0; c < channels; ++c)
                target[x * channels + c] = sum[c];
        }
    }

    const std::size_t rowLength = static_cast<std::size_t>(scaled.width) * channels;
    scaled.pixels.resize(rowLength * static_cast<std::size_t>(scaled.height));
    std::vector<float> sum(rowLength);
    for (int y = 0; y < scaled.height; ++y) {
        const int first = down.first[static_cast<std::size_t>(y)];
        const float* weights = &down.weights[static_cast<std::size_t>(y) * down.count];
        // The sum buffer is reused for every output row, so it is cleared each time.
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int k = 0; k < down.count; ++k) {
            const int row = std::clamp(first + k, 0, image.height - 1);
            const float* source = &rows[static_cast<std::size_t>(row) * rowLength];
            const float weight = weights[k];
            for (std::size_t i = 0; i < rowLength; ++i)
                sum[i] += weight * source[i];
        }
        std::uint8_t* target = &scaled.pixels[static_cast<std::size_t>(y) * rowLength];
        for (std::size_t i = 0; i < rowLength; ++i)
            target[i] = toByte(sum[i]);
    }
    return scaled;
}

} // namespace brimla
