/*
 * Renders a ParsedTable as a JSON array of string-valued objects, writing every key and cell
 * through one escaper that first replaces ill-formed UTF-8.
 */
#include "convert/table/JSONRenderer.h"

#include "base/Text.h"

#include <algorithm>

namespace brimla {

namespace {

void appendQuoted(std::string& out, std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // Bytes of multi-byte sequences are all 0x80 or above, so this only sees ASCII controls.
            if (static_cast<unsigned char>(c) < 0x20) {
                const auto byte = static_cast<unsigned char>(c);
                out += "\\u00";
                out += hexDigits[byte >> 4];
                out += hexDigits[byte & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendQuotedValid(std::string& out, std::string_view text)
{
    // Valid text is escaped directly; only ill-formed input pays for a converted copy.
    if (text::isValidUTF8(text))
        appendQuoted(out, text);
    else
        appendQuoted(out, text::toValidUTF8(text));
}

} // namespace

std::string JSONRenderer::render(const ParsedTable& table)
{
    if (table.rows().empty())
        return "[]";

    const std::vector<std::string>& keys = table.keys();
    std::string out = "[\n";
    bool firstRow = true;
    for (const ParsedTable::Row& row : table.rows()) {
        if (!firstRow)
            out += ",\n";
        firstRow = false;
        out += "  {";
        // Only as many members as there are both keys and cells are written.
        const std::size_t count = std::min(keys.size(), row.size());
        for (std::size_t j = 0; j < count; ++j) {
            if (j > 0)
                out += ", ";
            appendQuotedValid(out, keys[j]);
            out += ": ";
            appendQuotedValid(out, row[j]);
        }
        out += "}";
    }
    out += "\n]";
    return out;
}

std::string JSONRenderer::quote(std::string_view text)
{
    std::string out;
    // Reserves for the text plus its two quotes, a lower bound since escapes add bytes.
    out.reserve(text.size() + 2);
    appendQuotedValid(out, text);
    return out;
}

} // namespace brimla
