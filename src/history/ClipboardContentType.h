#pragma once

#include <optional>
#include <string_view>

namespace brimla {

// The kind of a history item, persisted by its raw string.
enum class ClipboardContentType { text, image };

std::string_view rawValue(ClipboardContentType type);
// None for any raw string other than "text" and "image".
std::optional<ClipboardContentType> clipboardContentTypeFromRaw(std::string_view raw);

} // namespace brimla
