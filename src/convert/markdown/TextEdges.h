#pragma once

// Trimming for the Markdown converters, which trim every run and paragraph they write. The answers
// are those of base/Text.h's trimming for well-formed UTF-8, but only the characters removed and
// the first one kept are looked at, and ASCII is classified without ICU.

#include <string_view>

namespace brimla::text_edges {

// Without spaces (Unicode Zs and TAB) at either end.
std::string_view trimSpaces(std::string_view text);
// Without spaces and newlines at either end.
std::string_view trimSpacesAndNewlines(std::string_view text);
// Without line breaks (LF, VT, FF, CR, NEL, LINE and PARAGRAPH SEPARATOR) at either end.
std::string_view trimLineBreaks(std::string_view text);
// True when the text is empty or only spaces and newlines.
bool isBlank(std::string_view text);

} // namespace brimla::text_edges
