#include "convert/html/HTMLBytes.h"

#include "base/Text.h"
#include "convert/html/CharsetDecoding.h"

#include <algorithm>
#include <cctype>

namespace brimla {

namespace {

// How far into the document a character-set declaration is looked for, as browsers do.
constexpr std::size_t charsetScanLength = 1024;

// The value of the first "charset=" near the start ("<meta charset=...>" or the http-equiv form),
// or empty.
std::string_view declaredCharset(std::string_view html)
{
    const std::string_view head = html.substr(0, charsetScanLength);
    constexpr std::string_view key = "charset";
    for (std::size_t at = 0; at + key.size() <= head.size(); ++at) {
        if (!text::startsWithIgnoringAsciiCase(head.substr(at), key))
            continue;
        std::size_t i = at + key.size();
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
            ++i;
        if (i >= head.size() || head[i] != '=')
            continue;
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '"' || head[i] == '\''))
            ++i;
        const std::size_t start = i;
        while (i < head.size() && (std::isalnum(static_cast<unsigned char>(head[i])) || head[i] == '-' ||
                                   head[i] == '_' || head[i] == '.' || head[i] == ':'))
            ++i;
        return head.substr(start, i - start);
    }
    return {};
}

} // namespace

std::string htmlTextFromBytes(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xEF\xBB\xBF"sv))
        return std::string(bytes.substr(3));
    // ICU's "UTF-16" and "UTF-32" read the byte-order mark and drop it.
    if (bytes.starts_with("\x00\x00\xFE\xFF"sv))
        return decodeCharset(bytes, "UTF-32");
    if (bytes.starts_with("\xFF\xFE"sv) || bytes.starts_with("\xFE\xFF"sv))
        return decodeCharset(bytes, "UTF-16");
    // A declaration of UTF-16 or UTF-32 in bytes readable as ASCII is wrong; browsers read UTF-8.
    // UTF-8 stays as it is, bad bytes included: the parser replaces each without losing the rest.
    const std::string_view charset = declaredCharset(bytes);
    if (charset.empty() || text::startsWithIgnoringAsciiCase(charset, "utf") ||
        text::startsWithIgnoringAsciiCase(charset, "unicode"))
        return std::string(bytes);
    return decodeCharset(bytes, charset);
}

} // namespace brimla
