#include "ai/ImageDecoding.h"

#include <limits>
#include <memory>
#include <stb_image.h>

namespace brimla {

std::optional<Pixels> decodeImage(const Bytes& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> loaded(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0),
        stbi_image_free);
    if (!loaded || width <= 0 || height <= 0 || channels < 1 || channels > 4)
        return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               static_cast<std::size_t>(channels);
    return Pixels{{width, height}, channels, std::vector<unsigned char>(loaded.get(), loaded.get() + length)};
}

} // namespace brimla
