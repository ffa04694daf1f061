#pragma once

// Text inside an RTF document: the characters that RTF reserves escaped, everything past ASCII as
// \uN with a "?" for readers that do not know it (\uc1), line breaks as \line.

#include <string>
#include <string_view>

namespace brimla::rich {

// Appends UTF-8 text as RTF. TAB becomes \tab and U+2028 \line; other control characters are
// dropped (paragraph ends are the caller's). Characters past U+FFFF are written as two UTF-16
// units, each as a signed 16-bit \u value.
void appendRTFText(std::string& out, std::string_view utf8);

} // namespace brimla::rich
