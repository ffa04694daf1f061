#pragma once

#include <string_view>

// Pasteboard type identifiers as they appear on the Linux clipboard (MIME types), plus the
// markers and archive types that other platforms' applications put there.
namespace brimla::pasteboard_type {

inline constexpr std::string_view string = "text/plain;charset=utf-8";
inline constexpr std::string_view html = "text/html";
inline constexpr std::string_view rtf = "text/rtf";
inline constexpr std::string_view png = "image/png";
inline constexpr std::string_view tiff = "image/tiff";
inline constexpr std::string_view webArchive = "com.apple.webarchive";

// Confidential content: never recorded.
inline constexpr std::string_view concealed = "org.nspasteboard.ConcealedType";
// The freedesktop convention for the same thing: this type with the value "secret".
inline constexpr std::string_view passwordManagerHint = "x-kde-passwordManagerHint";
inline constexpr std::string_view passwordManagerHintSecret = "secret";

} // namespace brimla::pasteboard_type
