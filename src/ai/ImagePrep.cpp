#include "ai/ImagePrep.h"

#include "ai/ImageDecoding.h"
#include "ai/StbLibrary.h"
#include "base/Base64.h"
#include "base/Log.h"

#include <algorithm>

namespace brimla {
namespace {

const Logger& imageLog()
{
    static const Logger logger("AI");
    return logger;
}

// The longest side stb resamples from. Its resampler keeps work buffers in proportion to each
// input side and spends time in proportion to input side times output side, so a strip that a few
// bytes can declare (100,000,000 x 1 pixels) would take gigabytes and minutes; a longer side is
// first averaged down by a whole factor.
constexpr int maxResampledSide = 16 * ImagePrep::maxSide;

int boxFactor(int side)
{
    return side > maxResampledSide ? (side + maxResampledSide - 1) / maxResampledSide : 1;
}

// Each block of factorX x factorY pixels averaged into one (a partial block at the right and bottom
// edges averages what it has). Colour is weighted by alpha, as the resampler weights it, so
// transparent pixels do not bleed their colour.
Pixels boxAveraged(const Pixels& source, int factorX, int factorY)
{
    const ImagePrep::Size size{(source.size.width + factorX - 1) / factorX,
                               (source.size.height + factorY - 1) / factorY};
    const auto channels = static_cast<std::size_t>(source.channels);
    const bool hasAlpha = source.channels == 2 || source.channels == 4;
    const std::size_t alpha = channels - 1;
    Pixels result{size, source.channels, {}};
    result.data.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
                       channels);
    std::vector<std::uint64_t> sums(channels);
    for (int y = 0; y < size.height; ++y) {
        const int rowEnd = std::min(source.size.height, (y + 1) * factorY);
        for (int x = 0; x < size.width; ++x) {
            const int columnEnd = std::min(source.size.width, (x + 1) * factorX);
            std::fill(sums.begin(), sums.end(), 0);
            std::uint64_t count = 0;
            for (int row = y * factorY; row < rowEnd; ++row) {
                const unsigned char* pixel =
                    source.data.data() +
                    (static_cast<std::size_t>(row) * static_cast<std::size_t>(source.size.width) +
                     static_cast<std::size_t>(x * factorX)) *
                        channels;
                for (int column = x * factorX; column < columnEnd; ++column, pixel += channels, ++count) {
                    const std::uint64_t weight = hasAlpha ? pixel[alpha] : 1;
                    for (std::size_t c = 0; c < channels; ++c)
                        sums[c] += hasAlpha && c == alpha ? pixel[c] : pixel[c] * weight;
                }
            }
            const std::uint64_t weights = hasAlpha ? sums[alpha] : count;
            unsigned char* out =
                result.data.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                                      static_cast<std::size_t>(x)) *
                                         channels;
            for (std::size_t c = 0; c < channels; ++c) {
                const std::uint64_t total = hasAlpha && c == alpha ? count : weights;
                out[c] = static_cast<unsigned char>(total == 0 ? 0 : (sums[c] + total / 2) / total);
            }
        }
    }
    return result;
}

// High-quality resampling with alpha weighted, so transparent pixels do not bleed their colour;
// none when the scaled bitmap cannot be made.
std::optional<Pixels> resized(const StbLibrary& stb, const Pixels& image, ImagePrep::Size size)
{
    const int factorX = boxFactor(image.size.width);
    const int factorY = boxFactor(image.size.height);
    std::optional<Pixels> averaged;
    if (factorX > 1 || factorY > 1)
        averaged = boxAveraged(image, factorX, factorY);
    const Pixels& source = averaged ? *averaged : image;

    Pixels result{size, source.channels, {}};
    result.data.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
                       static_cast<std::size_t>(source.channels));
    const int alphaChannel = source.channels == 4 ? 3 : source.channels == 2 ? 1 : STBIR_ALPHA_CHANNEL_NONE;
    const int ok =
        stb.resizeUint8Generic(source.data.data(), source.size.width, source.size.height, 0,
                               result.data.data(), size.width, size.height, 0, source.channels, alphaChannel,
                               0, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok)
        return std::nullopt;
    return result;
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

ImagePrep::Size ImagePrep::scaledSize(Size original)
{
    const int longer = std::max(original.width, original.height);
    if (longer <= maxSide)
        return original;
    const double factor = static_cast<double>(maxSide) / static_cast<double>(longer);
    const auto scaled = [factor](int side) {
        return std::max(1, static_cast<int>(static_cast<double>(side) * factor));
    };
    return {scaled(original.width), scaled(original.height)};
}

std::optional<PreparedImage> ImagePrep::prepare(const Bytes& data)
{
    const Result<StbLibrary>& library = StbLibrary::shared();
    if (!library) {
        imageLog().error("Cannot prepare an image: %s", library.error().description.c_str());
        return std::nullopt;
    }
    const StbLibrary& stb = library.value();
    std::optional<Pixels> image = decodeImage(data);
    if (!image)
        return std::nullopt;
    const Size target = scaledSize(image->size);
    if (target != image->size) {
        if (std::optional<Pixels> smaller = resized(stb, *image, target))
            image = std::move(smaller);
    }

    const int stride = image->size.width * image->channels;
    Bytes png;
    if (stb.writePNGToFunc(appendBytes, &png, image->size.width, image->size.height, image->channels,
                           image->data.data(), stride) &&
        png.size() <= maxPNGBytes)
        return PreparedImage{base64::encode(png), "image/png"};

    Bytes jpeg;
    if (!stb.writeJPGToFunc(appendBytes, &jpeg, image->size.width, image->size.height, image->channels,
                            image->data.data(), jpegQuality))
        return std::nullopt;
    return PreparedImage{base64::encode(jpeg), "image/jpeg"};
}

} // namespace brimla
