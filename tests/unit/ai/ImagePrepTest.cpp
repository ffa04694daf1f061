#include "ai/ImagePrep.h"

#include "ai/ImageDecoding.h"
#include "base/Base64.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace brimla {
namespace {

using Size = ImagePrep::Size;
using namespace std::string_view_literals;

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

Bytes encodePNG(int width, int height, Content content)
{
    Bytes out;
    stbi_write_png_to_func(appendBytes, &out, width, height, 3, pixels(width, height, content).data(),
                           width * 3);
    return out;
}

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
};

struct Decoded {
    std::string mediaType;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;

    Colour at(int x, int y) const
    {
        const unsigned char* pixel = &pixels.at((static_cast<std::size_t>(y) * width + x) * channels);
        return {pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : 255};
    }
};

Decoded decodePrepared(const PreparedImage& image)
{
    const std::optional<Bytes> bytes = base64::decode(image.base64);
    EXPECT_TRUE(bytes);
    EXPECT_EQ(image.base64.find('\n'), std::string::npos);
    Decoded decoded;
    decoded.mediaType = image.mediaType;
    if (!bytes)
        return decoded;
    unsigned char* loaded = stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()),
                                                  &decoded.width, &decoded.height, &decoded.channels, 0);
    EXPECT_TRUE(loaded);
    if (loaded) {
        decoded.pixels.assign(loaded, loaded + static_cast<std::size_t>(decoded.width) * decoded.height *
                                                   decoded.channels);
        stbi_image_free(loaded);
    }
    return decoded;
}

TEST(ImagePrepTest, largeScreenshotIsScaledAndSentAsPNG)
{
    const std::optional<PreparedImage> prepared = ImagePrep::prepare(encodePNG(4000, 3000, Content::flat));
    ASSERT_TRUE(prepared);
    const Decoded decoded = decodePrepared(*prepared);
    EXPECT_EQ(decoded.mediaType, "image/png");
    EXPECT_EQ(decoded.width, 1568);
    EXPECT_EQ(decoded.height, 1176);
    EXPECT_EQ(prepared->base64.substr(0, 8), "iVBORw0K");
}

TEST(ImagePrepTest, photoWhosePNGIsTooLargeIsSentAsJPEG)
{
    // 1500 x 1000 noise is 4.5 MB of PNG, over the 4,000,000-byte bound.
    const std::optional<PreparedImage> prepared = ImagePrep::prepare(encodePNG(1500, 1000, Content::noise));
    ASSERT_TRUE(prepared);
    const Decoded decoded = decodePrepared(*prepared);
    EXPECT_EQ(decoded.mediaType, "image/jpeg");
    EXPECT_EQ(decoded.width, 1500);
    EXPECT_EQ(decoded.height, 1000);
}

// Two-by-two pictures in formats that stb would read but that are not taken: no clipboard offers
// them, and their readers are where stb's memory-safety faults were found.
Bytes portablePixmap()
{
    return bytesFromString("P6\n2 2\n255\n" + std::string(12, '\x80'));
}

Bytes targa()
{
    Bytes out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0}; // uncompressed true colour
    out.resize(out.size() + 12, 0x80);
    return out;
}

Bytes photoshopDocument()
{
    Bytes out = bytesFromString("8BPS\0\x01\0\0\0\0\0\0"sv);           // version 1
    out.insert(out.end(), {0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 8, 0, 3}); // three channels, 2 x 2, 8 bits, RGB
    out.resize(out.size() + 3 * 4 + 2, 0); // no mode data, resources or layers; raw planes
    out.resize(out.size() + 3 * 4, 0x80);
    return out;
}

Bytes radianceHdr()
{
    return bytesFromString("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + std::string(16, '\x80'));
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
    Bytes truncatedPNG = encodePNG(width, height, Content::flat);
    truncatedPNG.resize(20);
    EXPECT_FALSE(ImagePrep::prepare(truncatedPNG));

    const std::vector<std::pair<std::string, Bytes>> otherFormats{
        {"PNM", portablePixmap()},
        {"TGA", targa()},
        {"PSD", photoshopDocument()},
        {"HDR", radianceHdr()},
    };
    for (const auto& [name, bytes] : otherFormats) {
        // Sound pictures, so the refusal is for their format.
        int stbWidth = 0, stbHeight = 0, stbChannels = 0;
        EXPECT_TRUE(stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &stbWidth, &stbHeight,
                                          &stbChannels))
            << name;
        EXPECT_EQ(stbWidth, 2) << name;
        EXPECT_FALSE(ImagePrep::prepare(bytes)) << name;
    }
}

Bytes readImage(const std::string& name)
{
    return bytesFromString(test::readDataFile("images/" + name));
}

void expectColour(const Colour& actual, const Colour& expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << where;
}

// Each file (tests/data/images/README.md) is blue with an orange top-left quarter, so the two
// corners show the rows and columns came out in order.
TEST(ImagePrepTest, readsTIFFAndWebpFiles)
{
    const Colour orange{255, 136, 0};
    const Colour blue{51, 102, 204};
    // ImageMagick rounded the half alpha one way for TIFF and the other for WebP.
    const Colour halfClearBlue{51, 102, 204, 128};
    const Colour almostHalfClearBlue{51, 102, 204, 127};
    struct Case {
        std::string file;
        Size size;
        int channels;
        Colour bottomRight;
        int tolerance;
    };
    const std::vector<Case> cases{
        {"rgb.tif", {60, 40}, 3, blue, 0},
        {"deep.tif", {60, 40}, 3, blue, 0},           // 16 bits per sample
        {"alpha.tif", {60, 40}, 4, halfClearBlue, 1}, // colour survives libtiff's premultiplying
        {"pages.tif", {60, 40}, 3, blue, 0},          // the second page is 20 x 10 and green
        {"big.tif", {1567, 1045}, 3, blue, 1},        // 3000 x 2000; 3000 * (1568 / 3000) is just below 1568
        {"lossy.webp", {60, 40}, 3, blue, 8},
        {"lossless-alpha.webp", {60, 40}, 4, almostHalfClearBlue, 0},
    };
    for (const Case& c : cases) {
        const std::optional<PreparedImage> prepared = ImagePrep::prepare(readImage(c.file));
        ASSERT_TRUE(prepared) << c.file;
        const Decoded decoded = decodePrepared(*prepared);
        EXPECT_EQ(decoded.mediaType, "image/png") << c.file;
        ASSERT_EQ((Size{decoded.width, decoded.height}), c.size) << c.file;
        EXPECT_EQ(decoded.channels, c.channels) << c.file;
        expectColour(decoded.at(0, 0), orange, c.tolerance, c.file + " top left");
        expectColour(decoded.at(c.size.width - 1, c.size.height - 1), c.bottomRight, c.tolerance,
                     c.file + " bottom right");
    }
}

// What stb made of the data: PNG and JPEG went through it before they had their own readers.
std::optional<Pixels> decodedByStb(const Bytes& bytes)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* loaded =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0);
    if (!loaded)
        return std::nullopt;
    Pixels pixels{{width, height}, channels, {}};
    pixels.data.assign(loaded, loaded + static_cast<std::size_t>(width) * height * channels);
    stbi_image_free(loaded);
    return pixels;
}

// The JPEG with an Exif block in front whose only entry is the given orientation.
Bytes withExifOrientation(const Bytes& jpeg, std::uint8_t orientation)
{
    const Bytes segment{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0};      // APP1 of 34 bytes
    const Bytes tiffHeader{'M', 'M', 0, 42, 0, 0, 0, 8};                   // big-endian, directory at 8
    const Bytes entry{0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0}; // Orientation, one SHORT
    Bytes out(jpeg.begin(), jpeg.begin() + 2);                             // the start-of-image marker
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), tiffHeader.begin(), tiffHeader.end());
    out.insert(out.end(), {0, 1}); // one entry
    out.insert(out.end(), entry.begin(), entry.end());
    out.insert(out.end(), {0, 0, 0, 0}); // no next directory
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ImagePrepTest, pngAndJPEGVariantsDecodeAsBefore)
{
    // libjpeg-turbo's inverse transform, upsampling and colour conversion round a little
    // differently from stb's.
    constexpr int jpegTolerance = 2;
    struct Case {
        std::string name;
        Bytes bytes;
        int channels;
        int tolerance;
    };
    const std::vector<Case> cases{
        {"rgb.png", readImage("rgb.png"), 3, 0},
        {"deep.png", readImage("deep.png"), 3, 0}, // 16 bits: the high byte of each sample, as stb kept it
        {"deep-alpha.png", readImage("deep-alpha.png"), 4, 0},
        {"rgb-trns.png", readImage("rgb-trns.png"), 4, 0}, // a transparent colour becomes alpha
        {"interlaced.png", readImage("interlaced.png"), 3, 0},
        {"gray.png", readImage("gray.png"), 1, 0},
        {"gray-1bit.png", readImage("gray-1bit.png"), 1, 0}, // scaled to 0 and 255
        {"gray-alpha.png", readImage("gray-alpha.png"), 2, 0},
        {"gray-trns.png", readImage("gray-trns.png"), 2, 0},
        {"palette.png", readImage("palette.png"), 3, 0},
        {"palette-alpha.png", readImage("palette-alpha.png"), 4, 0},
        {"photo.jpg", readImage("photo.jpg"), 3, jpegTolerance},
        {"gray.jpg", readImage("gray.jpg"), 1, jpegTolerance},
        {"progressive.jpg", readImage("progressive.jpg"), 3, jpegTolerance},
        {"cmyk.jpg", readImage("cmyk.jpg"), 3, jpegTolerance}, // brought to RGB
        // Rows stay in the order stored, as stb left them: the orientation is not applied.
        {"photo.jpg turned by Exif", withExifOrientation(readImage("photo.jpg"), 6), 3, jpegTolerance},
    };
    for (const Case& c : cases) {
        const std::optional<Pixels> before = decodedByStb(c.bytes);
        const std::optional<Pixels> after = decodeImage(c.bytes);
        ASSERT_TRUE(before) << c.name;
        ASSERT_TRUE(after) << c.name;
        EXPECT_EQ(after->size, (Size{60, 40})) << c.name;
        EXPECT_EQ(before->size, (Size{60, 40})) << c.name;
        EXPECT_EQ(after->channels, c.channels) << c.name;
        EXPECT_EQ(before->channels, c.channels) << c.name;
        ASSERT_EQ(after->data.size(), before->data.size()) << c.name;
        int largestDifference = 0;
        for (std::size_t i = 0; i < after->data.size(); ++i)
            largestDifference = std::max(largestDifference, std::abs(after->data[i] - before->data[i]));
        EXPECT_LE(largestDifference, c.tolerance) << c.name;
    }
}

void putLittleEndian(Bytes& out, std::uint32_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An uncompressed grey TIFF whose directory claims this size over a single byte of pixels.
Bytes tiffClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes out = bytesFromString("II*\0\x08\0\0\0"sv);
    const std::uint32_t pixelsAt = 8 + 2 + 9 * 12 + 4;
    const std::vector<std::pair<std::uint16_t, std::uint32_t>> entries{
        {256, width},    {257, height}, {258, 8},      {259, 1}, {262, 1},
        {273, pixelsAt}, {277, 1},      {278, height}, {279, 1},
    };
    putLittleEndian(out, static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& [tag, value] : entries) {
        const bool isLong = tag == 256 || tag == 257 || tag == 273 || tag == 278 || tag == 279;
        putLittleEndian(out, tag, 2);
        putLittleEndian(out, isLong ? 4 : 3, 2); // LONG or SHORT
        putLittleEndian(out, 1, 4);
        putLittleEndian(out, value, 4);
    }
    putLittleEndian(out, 0, 4); // no next directory
    out.push_back(0x80);
    return out;
}

// The lossless WebP file with its header claiming 16384 x 16384 pixels, the most WebP allows.
Bytes webpClaimingItsLargestSize()
{
    Bytes out = readImage("lossless-alpha.webp");
    // Width - 1 and height - 1 are the two 14-bit fields after the 0x2F that opens the VP8L data.
    EXPECT_EQ(out.at(20), 0x2F);
    out.at(21) = 0xFF;
    out.at(22) = 0xFF;
    out.at(23) = 0xFF;
    out.at(24) |= 0x0F;
    return out;
}

std::size_t offsetOf(const Bytes& bytes, std::string_view marker)
{
    const auto found =
        std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end(),
                    [](std::uint8_t byte, char wanted) { return byte == static_cast<std::uint8_t>(wanted); });
    EXPECT_NE(found, bytes.end()) << marker;
    return static_cast<std::size_t>(found - bytes.begin());
}

// The progressive fixture with its last scan repeated until there are more than 600 scans: each one
// is a pass over the whole image, so such a file costs time out of all proportion to its size.
Bytes jpegOfManyScans()
{
    const Bytes jpeg = readImage("progressive.jpg");
    auto lastScan = jpeg.end();
    for (auto at = jpeg.begin(); at + 1 < jpeg.end(); ++at)
        if (at[0] == 0xFF && at[1] == 0xDA)
            lastScan = at;
    const auto end = jpeg.end() - 2; // the end-of-image marker
    Bytes out(jpeg.begin(), end);
    for (int copy = 0; copy < 600; ++copy)
        out.insert(out.end(), lastScan, end);
    out.insert(out.end(), end, jpeg.end());
    return out;
}

TEST(ImagePrepTest, refusesDamagedImagesQuietly)
{
    const Bytes tiff = readImage("rgb.tif");
    const Bytes webp = readImage("lossy.webp");
    const Bytes webpWithAlpha = readImage("lossless-alpha.webp");
    const Bytes png = readImage("rgb.png");
    const Bytes jpeg = readImage("photo.jpg");
    Bytes scribbledTIFF = tiff;
    std::fill(scribbledTIFF.begin() + 8, scribbledTIFF.begin() + 108, 0xFF); // inside the LZW strip
    Bytes scribbledWebp = webp;
    std::fill(scribbledWebp.begin() + 40, scribbledWebp.end(), 0xFF);
    Bytes scribbledPNG = png;
    const auto idat = static_cast<std::ptrdiff_t>(offsetOf(png, "IDAT"));
    std::fill(scribbledPNG.begin() + idat + 4, scribbledPNG.begin() + idat + 24, 0xFF);
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"tiff header only", bytesFromString("II*\0\x08\0\0\0"sv)},
        // libtiff writes the directory after the pixels, so this half has none.
        {"tiff cut in half", Bytes(tiff.begin(), tiff.begin() + tiff.size() / 2)},
        {"tiff with a scribbled strip", scribbledTIFF},
        {"webp header only", bytesFromString("RIFF\x04\0\0\0WEBP"sv)},
        {"webp cut in half", Bytes(webp.begin(), webp.begin() + webp.size() / 2)},
        {"webp with alpha cut short", Bytes(webpWithAlpha.begin(), webpWithAlpha.begin() + 30)},
        {"webp with scribbled data", scribbledWebp},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"png cut in half", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"png with a scribbled IDAT", scribbledPNG},
        {"jpeg start marker only", Bytes(jpeg.begin(), jpeg.begin() + 3)},
        {"jpeg cut inside its tables", Bytes(jpeg.begin(), jpeg.begin() + 100)},
        // libjpeg would fill in the rest; stb refused such a file, and so do we.
        {"jpeg cut inside its scan", Bytes(jpeg.begin(), jpeg.end() - 100)},
        {"jpeg of 600 scans", jpegOfManyScans()},
        {"gif signature only", bytesFromString("GIF89a")},
        {"bmp signature only", bytesFromString("BM")},
    };
    testing::internal::CaptureStderr();
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(ImagePrep::prepare(bytes)) << name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

void putBigEndian(Bytes& out, std::size_t at, std::uint32_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out.at(at + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(value >> (8 * (byteCount - 1 - i)));
}

// The PNG fixture with its header (and the header's checksum) claiming this size.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes out = readImage("rgb.png");
    const std::size_t header = offsetOf(out, "IHDR");
    putBigEndian(out, header + 4, width, 4);
    putBigEndian(out, header + 8, height, 4);
    const auto checksum = crc32(0, out.data() + header, 4 + 13); // type and data
    putBigEndian(out, header + 4 + 13, static_cast<std::uint32_t>(checksum), 4);
    return out;
}

// The JPEG fixture with its frame header claiming this size.
Bytes jpegClaiming(std::uint16_t width, std::uint16_t height)
{
    Bytes out = readImage("photo.jpg");
    const std::size_t frame = offsetOf(out, "\xFF\xC0"sv); // baseline frame: length, precision, height, width
    putBigEndian(out, frame + 5, height, 2);
    putBigEndian(out, frame + 7, width, 2);
    return out;
}

// Caps the process's address space a little above what it uses now, so that allocating gigabytes
// fails here even on a machine that has them to spare.
class AddressSpaceCap final {
public:
    explicit AddressSpaceCap(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        rlim_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit capped = m_saved;
        capped.rlim_cur =
            std::min(m_saved.rlim_max, pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom);
        EXPECT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    rlimit m_saved{};
};

TEST(ImagePrepTest, refusesHugeImagesBeforeAllocatingThem)
{
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"tiff of 65536 x 65537", tiffClaiming(65536, 65537)}, // 65536 pixels when multiplied in 32 bits
        {"tiff of 20000 x 20000", tiffClaiming(20000, 20000)},
        {"webp of 16384 x 16384", webpClaimingItsLargestSize()},
        {"png of 20000 x 20000", pngClaiming(20000, 20000)},
        {"jpeg of 65500 x 65500", jpegClaiming(65500, 65500)},
    };
    const auto refusedWithinCap = [](const Bytes& bytes) {
        const AddressSpaceCap cap(512 << 20);
        try {
            return !ImagePrep::prepare(bytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE(refusedWithinCap(bytes)) << name;
    // The hand-made TIFF is readable at a modest size, so the refusals above are for the size.
    const std::optional<PreparedImage> small = ImagePrep::prepare(tiffClaiming(1, 1));
    ASSERT_TRUE(small);
    EXPECT_EQ(decodePrepared(*small).at(0, 0).red, 0x80);
}

// A 24-bit BMP header claiming this size and holding no pixels: stb reads the missing rows as black.
Bytes bmpClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes out = bytesFromString("BM"sv);
    for (const auto& [value, byteCount] :
         std::vector<std::pair<std::uint32_t, int>>{{54, 4},
                                                    {0, 4},
                                                    {54, 4}, // file size, reserved, pixels' offset
                                                    {40, 4},
                                                    {width, 4},
                                                    {height, 4},
                                                    {1, 2}, // info header size, width, height, planes
                                                    {24, 2},
                                                    {0, 4},
                                                    {0, 4},
                                                    {2835, 4},
                                                    {2835, 4},
                                                    {0, 4},
                                                    {0, 4}})
        putLittleEndian(out, value, byteCount);
    return out;
}

TEST(ImagePrepTest, stripsOfTheMostPixelsAreScaledWithinModestMemory)
{
    // The resampler's work buffers grow with each input side: a strip must not need gigabytes.
    for (const Size size : {Size{16'000'000, 1}, Size{1, 16'000'000}, Size{3'000'000, 5}}) {
        std::optional<PreparedImage> prepared;
        {
            const AddressSpaceCap cap(256 << 20); // the 48 MB bitmap, and room to work
            prepared = ImagePrep::prepare(bmpClaiming(size.width, size.height));
        }
        ASSERT_TRUE(prepared) << size.width << "x" << size.height;
        const Decoded decoded = decodePrepared(*prepared);
        EXPECT_EQ((Size{decoded.width, decoded.height}), ImagePrep::scaledSize(size))
            << size.width << "x" << size.height;
    }
}

TEST(ImagePrepTest, averagingALongStripDownKeepsTransparentColourOut)
{
    // 60,000 x 2 pixels, transparent red between opaque blue: only blue may show.
    const int width = 60'000;
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * 2; ++i) {
        const bool opaque = i % 3 == 0;
        rgba.insert(rgba.end(), {static_cast<unsigned char>(opaque ? 0 : 255), 0,
                                 static_cast<unsigned char>(opaque ? 255 : 0),
                                 static_cast<unsigned char>(opaque ? 255 : 0)});
    }
    Bytes png;
    ASSERT_TRUE(stbi_write_png_to_func(appendBytes, &png, width, 2, 4, rgba.data(), width * 4));
    const std::optional<PreparedImage> prepared = ImagePrep::prepare(png);
    ASSERT_TRUE(prepared);
    const Decoded decoded = decodePrepared(*prepared);
    ASSERT_EQ((Size{decoded.width, decoded.height}), (Size{1568, 1}));
    for (const int x : {0, 784, 1567}) {
        EXPECT_EQ(decoded.at(x, 0).red, 0) << x;
        EXPECT_EQ(decoded.at(x, 0).blue, 255) << x;
    }
    EXPECT_NEAR(decoded.at(784, 0).alpha, 85, 2); // a third opaque; the edges ring
}

} // namespace
} // namespace brimla
