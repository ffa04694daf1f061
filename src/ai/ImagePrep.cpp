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

// High-quality resampling with alpha weighted, so transparent pixels do not bleed their colour;
// none when the scaled bitmap cannot be made.
std::optional<Pixels> resized(const StbLibrary& stb, const Pixels& source, ImagePrep::Size size)
{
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
