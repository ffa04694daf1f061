/*
 * Checks the image upscaler against a direct two-dimensional Lanczos sum, then checks flat areas,
 * edge overshoot, degenerate input and cropping. referencePixel computes the expected value of one
 * output channel, and the doubling test compares it with every pixel of a random 13×7 picture
 * scaled to 26×14. Pixels are RGBA bytes stored row after row, four per pixel.
 */
#include "ocr/Upscale.h"

#include "unit/ocr/OCRFakes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace brimla {
namespace {

// The filter written out as a two-dimensional sum for one output pixel, the referee for the
// two-pass implementation.
double referencePixel(const OCRImage& image, double factor, int x, int y, int channel)
{
    // Maps the output pixel's centre back into source coordinates: with factor 2, x = 0 gives 0.5
    // / 2 − 0.5 = −0.25, and x = 3 gives 1.25.
    const double cx = (x + 0.5) / factor - 0.5;
    const double cy = (y + 0.5) / factor - 0.5;
    // wx and wy sum the horizontal and vertical taps. Their product equals the sum of all
    // two-dimensional weights, so dividing by it makes the weights add to one.
    double sum = 0, wx = 0, wy = 0;
    // The seven taps from floor(c) − 3 to floor(c) + 3 cover the filter's reach of three on each
    // side; for cx = 1.25 that is i = −2 to 4.
    for (int i = static_cast<int>(std::floor(cx)) - 3; i <= static_cast<int>(std::floor(cx)) + 3; ++i)
        wx += lanczos3(i - cx);
    for (int j = static_cast<int>(std::floor(cy)) - 3; j <= static_cast<int>(std::floor(cy)) + 3; ++j)
        wy += lanczos3(j - cy);
    for (int j = static_cast<int>(std::floor(cy)) - 3; j <= static_cast<int>(std::floor(cy)) + 3; ++j) {
        for (int i = static_cast<int>(std::floor(cx)) - 3; i <= static_cast<int>(std::floor(cx)) + 3; ++i) {
            // Taps that fall outside the image repeat the nearest edge pixel, so i = −2 reads
            // column 0.
            const int sx = std::clamp(i, 0, image.width - 1);
            const int sy = std::clamp(j, 0, image.height - 1);
            const double value =
                image.pixels[(static_cast<std::size_t>(sy) * image.width + sx) * 4 + channel];
            sum += lanczos3(i - cx) * lanczos3(j - cy) * value;
        }
    }
    // The negative lobes can push the sum below 0 or above 255, so it is held to the byte range
    // like the scaled output.
    return std::clamp(sum / (wx * wy), 0.0, 255.0);
}

TEST(UpscaleTest, DoublesWithTheLanczosFilter)
{
    OCRImage image;
    image.width = 13;
    image.height = 7;
    // The fixed seed gives the same random picture on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < image.width * image.height * 4; ++i)
        image.pixels.push_back(static_cast<std::uint8_t>(byte(random)));

    const std::optional<OCRImage> scaled = upscale(image, 2.0);
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width, 26);
    ASSERT_EQ(scaled->height, 14);
    ASSERT_EQ(scaled->pixels.size(), 26u * 14 * 4);
    for (int y = 0; y < scaled->height; ++y) {
        for (int x = 0; x < scaled->width; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                const double expected = referencePixel(image, 2.0, x, y, channel);
                const int actual =
                    scaled->pixels[(static_cast<std::size_t>(y) * scaled->width + x) * 4 + channel];
                // The tolerance of 0.51 allows the implementation to round to the nearest byte.
                ASSERT_NEAR(actual, expected, 0.51) << x << "," << y << " channel " << channel;
            }
        }
    }
}

TEST(UpscaleTest, KeepsFlatAreasAndSharpensEdges)
{
    // A uniform area stays exactly 80 because the normalised weights add to one.
    EXPECT_EQ(upscale(test::solidImage(5, 3, 80), 2.0), test::solidImage(10, 6, 80));

    // A dark stroke on white: the filter's negative lobes make the edge darker than the stroke
    // inside and brighter than white outside (clamped), where a linear filter would only blur.
    OCRImage stroke = test::solidImage(12, 1, 255);
    // Columns 4 to 7 get 100 in the first three channels, and their alpha is left as it was.
    for (int x = 4; x < 8; ++x)
        std::fill_n(&stroke.pixels[static_cast<std::size_t>(x) * 4], 3, std::uint8_t{100});
    const std::optional<OCRImage> scaled = upscale(stroke, 2.0);
    ASSERT_TRUE(scaled);
    int darkest = 255;
    // Only channel 0 of the single row is read; a value below 100 shows the overshoot at the edge.
    for (int x = 0; x < scaled->width; ++x)
        darkest = std::min<int>(darkest, scaled->pixels[static_cast<std::size_t>(x) * 4]);
    EXPECT_LT(darkest, 100);
}

TEST(UpscaleTest, NothingToScaleGivesNone)
{
    EXPECT_EQ(upscale(OCRImage(), 2.0), std::nullopt);
    EXPECT_EQ(upscale(test::solidImage(4, 4), 0.0), std::nullopt);
    EXPECT_EQ(upscale(test::solidImage(4, 4), -1.0), std::nullopt);
    EXPECT_EQ(upscale(test::solidImage(4, 4), 0.01), std::nullopt); // no whole pixel left
}

TEST(CroppedTest, CutsToTheImage)
{
    OCRImage image = test::solidImage(4, 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i);
    // The rectangle {1, 1, 2, 5} runs past the last row of a 3-row image, so only rows 1 and 2
    // remain, giving a 2×2 part.
    const OCRImage part = cropped(image, {1, 1, 2, 5});
    ASSERT_EQ(part.width, 2);
    ASSERT_EQ(part.height, 2);
    EXPECT_EQ(part.pixels[0], 20); // (1, 1): row 1 starts at byte 16
    // Byte 8 is the first pixel of the part's second row, source (1, 2): (2 × 4 + 1) × 4 = 36.
    EXPECT_EQ(part.pixels[8], 36); // (1, 2)
    // A rectangle wholly to the right, or wholly above and to the left, leaves nothing and gives
    // an empty image.
    EXPECT_TRUE(cropped(image, {5, 0, 2, 2}).isEmpty());
    EXPECT_TRUE(cropped(image, {-3, -3, 2, 2}).isEmpty());
}

} // namespace
} // namespace brimla
