#pragma once

// Reads RTF, as word processors and the Cocoa text system write it, into an attributed string:
// paragraphs, runs with font, size, bold, italic, monospace, strike-through and links, lists
// with their nesting and marker formats, table cells with row and column, U+FFFC for pictures
// and objects, U+2028 for line breaks. Damaged input gives what could be read; the work is
// linear in the input's size.

#include "convert/rich/AttributedString.h"

#include <optional>
#include <string_view>

namespace brimla::rich {

// None only when the input is not RTF at all (it does not start with "{\rtf", white space aside).
std::optional<AttributedString> readRTF(std::string_view rtf);

} // namespace brimla::rich
