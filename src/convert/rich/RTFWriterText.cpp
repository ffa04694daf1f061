#include "convert/rich/RTFWriterText.h"

#include "base/Text.h"

namespace brimla::rich {
namespace {

// Control words end at the first character that is not a letter or digit; "?" then serves as the
// delimiter and as the one character that \uc1 tells readers to skip.
void appendUnit(std::string& out, char32_t unit)
{
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(unit));
    out += "\\u" + std::to_string(value) + "?";
}

} // namespace

void appendRTFText(std::string& out, std::string_view utf8)
{
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        const char32_t c = text::decodeUTF8(utf8, offset);
        if (c == U'\\' || c == U'{' || c == U'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\t') {
            out += "\\tab ";
        } else if (c == U'\u2028') {
            out += "\\line ";
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            appendUnit(out, c);
        } else {
            const char32_t value = c - 0x10000;
            appendUnit(out, 0xD800 + (value >> 10));
            appendUnit(out, 0xDC00 + (value & 0x3FF));
        }
    }
}

} // namespace brimla::rich
