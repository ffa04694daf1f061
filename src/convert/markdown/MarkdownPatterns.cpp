#include "convert/markdown/MarkdownPatterns.h"

#include "base/Regex.h"
#include "base/Text.h"

#include <algorithm>

namespace brimla::markdown {

namespace {

// ICU gives up on a search whose backtracking grows too deep; that counts as no match, since the
// converter never fails.
std::optional<Regex::Match> firstMatch(const Regex& regex, std::string_view text)
{
    return regex.firstMatch(text).value_or(std::nullopt);
}

bool search(const Regex& regex, std::string_view text)
{
    return firstMatch(regex, text).has_value();
}

bool isNonAscii(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// The length of the pattern's match at the start, or none.
std::optional<std::size_t> matchLength(const Regex& regex, std::string_view text)
{
    const auto match = firstMatch(regex, text);
    return match ? std::optional<std::size_t>(match->end()) : std::nullopt;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What \s means to ICU for an ASCII byte: Unicode White_Space.
bool isAsciiWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Removes a final line terminator, as "$" may stand before one.
std::string_view beforeFinalLineTerminator(std::string_view text)
{
    return text.substr(0, text.size() - text::finalLineTerminatorLength(text));
}

} // namespace

bool matchesHorizontalRule(std::string_view text)
{
    static const Regex pattern(horizontalRulePattern);
    const char first = text.empty() ? '\0' : text[0];
    if (text.size() < 3 || (first != '-' && first != '*' && first != '_') || text[1] != first ||
        text[2] != first)
        return false;
    if (!isAscii(text))
        return search(pattern, text);
    const std::size_t run = text.find_first_not_of(first);
    if (run == std::string_view::npos)
        return true;
    const std::string_view rest = text.substr(run);
    return text::finalLineTerminatorLength(rest) == rest.size();
}

bool matchesAutolinkScheme(std::string_view text)
{
    static const Regex pattern(autolinkSchemePattern);
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto inScheme = [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
    };
    if (text.empty())
        return false;
    std::size_t i = 0;
    if (isLetter(text[0]))
        for (i = 1; i < text.size() && inScheme(text[i]);)
            ++i;
    // i is the first byte that decides; the pattern needs a letter first and a colon after the run.
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80)
        return search(pattern, text);
    return i > 0 && i < text.size() && text[i] == ':';
}

bool matchesAutolinkEmail(std::string_view text)
{
    static const Regex pattern(autolinkEmailPattern);
    const std::string_view body = beforeFinalLineTerminator(text);
    const std::size_t at = body.find('@');
    if (at == std::string_view::npos || at == 0 || body.find('@', at + 1) != std::string_view::npos)
        return false;
    if (!isAscii(text)) {
        // With one "@" and no white space ICU finds its answer in one pass; with white space inside
        // it could backtrack for every "." and never match anyway.
        for (std::size_t offset = 0; offset < body.size();)
            if (text::isSpaceOrNewline(text::decodeUTF8(body, offset)))
                return false;
        return search(pattern, text);
    }
    if (std::any_of(body.begin(), body.end(), isAsciiWhiteSpace))
        return false;
    const std::string_view domain = body.substr(at + 1);
    return domain.size() >= 3 && domain.find('.', 1) <= domain.size() - 2;
}

bool matchesTableSeparator(std::string_view text)
{
    static const Regex pattern(tableSeparatorPattern);
    if (!isAscii(text))
        return search(pattern, text);
    const auto whole = [](std::string_view line) {
        if (line.size() < 3 || line.front() != '|' || line.back() != '|')
            return false;
        return std::all_of(line.begin() + 1, line.end() - 1,
                           [](char c) { return isAsciiWhiteSpace(c) || c == ':' || c == '|' || c == '-'; });
    };
    return whole(text) ||
           (text::finalLineTerminatorLength(text) > 0 && whole(beforeFinalLineTerminator(text)));
}

std::optional<std::size_t> bulletMarkerLength(std::string_view text)
{
    static const Regex pattern(bulletMarkerPattern);
    if (text.empty())
        return std::nullopt;
    if (isNonAscii(text[0]))
        return matchLength(pattern, text);
    if (text.size() < 2 || (text[0] != '-' && text[0] != '*' && text[0] != '+'))
        return std::nullopt;
    if (isNonAscii(text[1]))
        return matchLength(pattern, text);
    return text[1] == ' ' || text[1] == '\t' ? std::optional<std::size_t>(2) : std::nullopt;
}

std::optional<std::size_t> numberMarkerLength(std::string_view text)
{
    static const Regex pattern(numberMarkerPattern);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    // Decimal digits of other scripts count too, so a non-ASCII byte in the way goes to ICU.
    if (digits < text.size() && isNonAscii(text[digits]))
        return matchLength(pattern, text);
    if (digits == 0 || digits + 1 >= text.size() || (text[digits] != '.' && text[digits] != ')'))
        return std::nullopt;
    const char after = text[digits + 1];
    if (isNonAscii(after))
        return matchLength(pattern, text);
    return after == ' ' || after == '\t' ? std::optional<std::size_t>(digits + 2) : std::nullopt;
}

std::string withoutClosingHashes(std::string_view text)
{
    static const Regex pattern(closingHeadingHashesPattern);
    // A match ends where "$" matches, so it is the white space and hashes just before the end (or a
    // final line terminator); the search is confined to that window, which keeps ICU from trying
    // every start in a long run of white space.
    const std::size_t hashesEnd = text.size() - text::finalLineTerminatorLength(text);
    std::size_t hashesBegin = hashesEnd;
    while (hashesBegin > 0 && text[hashesBegin - 1] == '#')
        --hashesBegin;
    if (hashesBegin == hashesEnd)
        return std::string(text);

    bool ascii = isAscii(text.substr(hashesEnd));
    std::size_t spaceBegin = hashesBegin;
    std::size_t windowBegin = 0;
    while (spaceBegin > 0) {
        std::size_t scalarBegin = spaceBegin - 1;
        while (scalarBegin > 0 && spaceBegin - scalarBegin < 4 &&
               (static_cast<unsigned char>(text[scalarBegin]) & 0xC0) == 0x80)
            --scalarBegin;
        std::size_t offset = scalarBegin;
        const char32_t scalar = text::decodeUTF8(text, offset);
        if (offset != spaceBegin) // ill-formed bytes: not white space
            scalarBegin = spaceBegin - 1;
        ascii = ascii && scalar < 0x80 && offset == spaceBegin;
        if (offset != spaceBegin || !text::isSpaceOrNewline(scalar)) {
            windowBegin = scalarBegin;
            break;
        }
        spaceBegin = scalarBegin;
    }
    if (!ascii) {
        const auto withoutHashes = pattern.replaceAll(text.substr(windowBegin), "");
        if (!withoutHashes)
            return std::string(text);
        return std::string(text.substr(0, windowBegin)) + withoutHashes.value();
    }
    if (spaceBegin == hashesBegin)
        return std::string(text);
    std::string result(text.substr(0, spaceBegin));
    result += text.substr(hashesEnd);
    return result;
}

} // namespace brimla::markdown
