#include "history/ClipboardContentType.h"

namespace brimla {

std::string_view rawValue(ClipboardContentType type)
{
    switch (type) {
    case ClipboardContentType::text:
        return "text";
    case ClipboardContentType::image:
        return "image";
    }
    return "text";
}

std::optional<ClipboardContentType> clipboardContentTypeFromRaw(std::string_view raw)
{
    if (raw == "text")
        return ClipboardContentType::text;
    if (raw == "image")
        return ClipboardContentType::image;
    return std::nullopt;
}

} // namespace brimla
