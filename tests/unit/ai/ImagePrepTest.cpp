#include "ai/ImagePrep.h"

#include "base/Base64.h"

#include <gtest/gtest.h>
#include <random>
#include <stb_image.h>
#include <stb_image_write.h>

namespace brimla {
namespace {

using Size = ImagePrep::Size;

TEST(ImagePrepTest, scaledSizeTruncatesTheProducts)
{
    const std::vector<std::pair<Size, Size>> cases{
        {{4000, 3000}, {1568, 1176}}, {{3000, 1000}, {1567, 522}}, // 3000 * (1568 / 3000) is just below 1568
        {{1000, 3000}, {522, 1567}},  {{1568, 1568}, {1568, 1568}},
        {{1569, 10}, {1568, 9}},      {{100000, 10}, {1568, 1}}, // at least one pixel
        {{800, 600}, {800, 600}},
    };
    for (const auto& [original, expected] : cases)
        EXPECT_EQ(ImagePrep::scaledSize(original), expected) << original.width << "x" << original.height;
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

enum class Content { flat, noise };

// RGB pixels: flat bands, as in a screenshot, or noise, which no PNG compresses.
std::vector<unsigned char> pixels(int width, int height, Content content)
{
    std::vector<unsigned char> data(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = content == Content::noise ? static_cast<unsigned char>(random())
                                            : static_cast<unsigned char>((i / 3 / width / 50) * 40);
    return data;
}

Bytes encodePng(int width, int height, Content content)
{
    Bytes out;
    stbi_write_png_to_func(appendBytes, &out, width, height, 3, pixels(width, height, content).data(),
                           width * 3);
    return out;
}

struct Decoded {
    std::string mediaType;
    int width = 0;
    int height = 0;
};

Decoded decodePrepared(const PreparedImage& image)
{
    const std::optional<Bytes> bytes = base64::decode(image.base64);
    EXPECT_TRUE(bytes);
    EXPECT_EQ(image.base64.find('\n'), std::string::npos);
    Decoded decoded{image.mediaType};
    int channels = 0;
    if (bytes) {
        EXPECT_TRUE(stbi_info_from_memory(bytes->data(), static_cast<int>(bytes->size()), &decoded.width,
                                          &decoded.height, &channels));
    }
    return decoded;
}

TEST(ImagePrepTest, largeScreenshotIsScaledAndSentAsPng)
{
    const std::optional<PreparedImage> prepared = ImagePrep::prepare(encodePng(4000, 3000, Content::flat));
    ASSERT_TRUE(prepared);
    const Decoded decoded = decodePrepared(*prepared);
    EXPECT_EQ(decoded.mediaType, "image/png");
    EXPECT_EQ(decoded.width, 1568);
    EXPECT_EQ(decoded.height, 1176);
    EXPECT_EQ(prepared->base64.substr(0, 8), "iVBORw0K");
}

TEST(ImagePrepTest, photoWhosePngIsTooLargeIsSentAsJpeg)
{
    // 1500 x 1000 noise is 4.5 MB of PNG, over the 4,000,000-byte bound.
    const std::optional<PreparedImage> prepared = ImagePrep::prepare(encodePng(1500, 1000, Content::noise));
    ASSERT_TRUE(prepared);
    const Decoded decoded = decodePrepared(*prepared);
    EXPECT_EQ(decoded.mediaType, "image/jpeg");
    EXPECT_EQ(decoded.width, 1500);
    EXPECT_EQ(decoded.height, 1000);
}

TEST(ImagePrepTest, readsTheCommonFormatsAndRefusesOtherData)
{
    const int width = 40;
    const int height = 30;
    const std::vector<unsigned char> rgb = pixels(width, height, Content::flat);
    Bytes jpeg;
    stbi_write_jpg_to_func(appendBytes, &jpeg, width, height, 3, rgb.data(), 90);
    Bytes bmp;
    stbi_write_bmp_to_func(appendBytes, &bmp, width, height, 3, rgb.data());
    // A 1 x 1 GIF89a with a two-colour palette.
    const Bytes gif{0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                    0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    for (const Bytes& image : {jpeg, bmp}) {
        const std::optional<PreparedImage> prepared = ImagePrep::prepare(image);
        ASSERT_TRUE(prepared);
        const Decoded decoded = decodePrepared(*prepared);
        EXPECT_EQ(decoded.mediaType, "image/png");
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, height);
    }
    const std::optional<PreparedImage> fromGif = ImagePrep::prepare(gif);
    ASSERT_TRUE(fromGif);
    EXPECT_EQ(decodePrepared(*fromGif).width, 1);

    EXPECT_FALSE(ImagePrep::prepare({}));
    EXPECT_FALSE(ImagePrep::prepare(bytesFromString("%PDF-1.7 not an image")));
    Bytes truncatedPng = encodePng(width, height, Content::flat);
    truncatedPng.resize(20);
    EXPECT_FALSE(ImagePrep::prepare(truncatedPng));
}

} // namespace
} // namespace brimla
