#pragma once

#include <string>
#include <string_view>

namespace brimla {

// The text of an HTML file's bytes, as UTF-8: decoded by their byte-order mark, else by the
// character set a meta tag declares near the start (as browsers look for it), else taken as UTF-8.
// Only bytes are decoded this way; text from the clipboard or the history is decoded already.
std::string htmlTextFromBytes(std::string_view bytes);

} // namespace brimla
