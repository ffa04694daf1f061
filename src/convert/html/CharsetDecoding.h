#pragma once

#include <string>
#include <string_view>

namespace brimla {

// Bytes in the named character set (an IANA name, as ICU knows them) as UTF-8. UTF-8 when the name
// is empty or unknown; ISO Latin-1 when the bytes are not valid in the named set (or, for UTF-8,
// not valid UTF-8), so that nothing is lost.
std::string decodeCharset(std::string_view bytes, std::string_view charset);

} // namespace brimla
