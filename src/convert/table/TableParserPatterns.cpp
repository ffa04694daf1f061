// The parser's patterns, matched by hand in one pass over the text, and the character and line
// helpers every detector uses.

#include "base/Text.h"
#include "convert/table/TableParserDetail.h"

#include <cstring>

namespace brimla::table_parser_detail {

namespace {

bool isWhiteSpace(char32_t c)
{
    return text::isSpaceOrNewline(c);
}

// Without multi-line mode "$" matches at the end and just before a line terminator that ends the
// text.
template <typename Whole> bool matchesUpToEnd(std::string_view text, Whole whole)
{
    if (whole(text))
        return true;
    const std::size_t terminator = text::finalLineTerminatorLength(text);
    return terminator > 0 && whole(text.substr(0, text.size() - terminator));
}

// "[\d\s.,]*\d\s*": only those characters, and a digit after the last one that is not white space.
bool isNumberBody(std::string_view text)
{
    bool digitLast = false;
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t c = text::nextScalar(text, offset);
        if (text::isDecimalDigit(c))
            digitLast = true;
        else if (c == '.' || c == ',')
            digitLast = false;
        else if (!isWhiteSpace(c))
            return false;
    }
    return digitLast;
}

// The number pattern without its "$": an optional sign, the body, an optional unit.
bool isWholeNumber(std::string_view text)
{
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    static constexpr std::string_view units[] = {"", "%", "kr", "NOK", "EUR", "USD", "€", "$"};
    for (std::string_view unit : units) {
        if (text.ends_with(unit) && isNumberBody(text.substr(0, text.size() - unit.size())))
            return true;
    }
    return false;
}

// Takes a run of 1 to `most` decimal digits from the front of the text.
bool takeDigits(std::string_view& text, std::size_t most)
{
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t after = offset;
        if (!text::isDecimalDigit(text::nextScalar(text, after)))
            break;
        offset = after;
        if (++count > most)
            return false;
    }
    if (count < 1)
        return false;
    text.remove_prefix(offset);
    return true;
}

bool takeDateSeparator(std::string_view& text)
{
    if (text.empty() || (text.front() != '.' && text.front() != '/' && text.front() != '-'))
        return false;
    text.remove_prefix(1);
    return true;
}

// The date pattern without its "$".
bool isWholeDate(std::string_view text)
{
    return takeDigits(text, 4) && takeDateSeparator(text) && takeDigits(text, 2) && takeDateSeparator(text) &&
           takeDigits(text, 4) && text.empty();
}

// The offset past the white space that starts at `offset`.
std::size_t skipWhiteSpace(std::string_view text, std::size_t offset, std::size_t end)
{
    while (offset < end) {
        std::size_t after = offset;
        if (!isWhiteSpace(text::nextScalar(text, after)))
            break;
        offset = after;
    }
    return offset;
}

} // namespace

// The line is white space around tokens: pipes, and cells ":?-+:?" written without white space
// inside. The pattern takes them as an optional pipe, a cell, then pipe and cell pairs, then an
// optional pipe; white space (line terminators included) may stand between any two tokens.
bool isSeparatorLine(std::string_view line)
{
    enum class After { start, leadingPipe, cell, pipe };
    After after = After::start;
    std::size_t offset = 0;
    while ((offset = skipWhiteSpace(line, offset, line.size())) < line.size()) {
        const char c = line[offset];
        if (c == '|') {
            if (after == After::start)
                after = After::leadingPipe;
            else if (after == After::cell)
                after = After::pipe;
            else
                return false;
            ++offset;
        } else if (c == ':' || c == '-') {
            if (after == After::cell)
                return false; // two cells need a pipe between them
            if (c == ':')
                ++offset;
            const std::size_t hyphens = offset;
            while (offset < line.size() && line[offset] == '-')
                ++offset;
            if (offset == hyphens)
                return false;
            if (offset < line.size() && line[offset] == ':')
                ++offset;
            after = After::cell;
        } else {
            return false;
        }
    }
    return after == After::cell || after == After::pipe;
}

// The pattern's colon is the line's first: neither the key nor the white space before it holds
// one. After it, the match needs white space, then the value, which runs to the end of the line or
// to one line terminator that ends it. Before it, the lazy key is everything from the end of the
// leading white space to the last character that is not white space; if that holds a TAB or more
// than 60 characters, giving the key more of the leading white space cannot help. Only when the
// colon follows the leading white space directly does the key take one of its characters: the
// last one that is not a TAB.
std::optional<KeyValueLine> keyValueLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;

    const std::size_t valueBegin = skipWhiteSpace(line, colon + 1, line.size());
    if (valueBegin == colon + 1 || valueBegin == line.size())
        return std::nullopt;
    std::size_t valueEnd = valueBegin;
    text::nextScalar(line, valueEnd); // not white space, so not a line terminator
    while (valueEnd < line.size()) {
        std::size_t after = valueEnd;
        if (text::isLineTerminator(text::nextScalar(line, after)))
            break;
        valueEnd = after;
    }
    const std::string_view rest = line.substr(valueEnd);
    if (!rest.empty() && text::finalLineTerminatorLength(rest) != rest.size())
        return std::nullopt;
    const std::string_view value = line.substr(valueBegin, valueEnd - valueBegin);

    const std::size_t keyBegin = skipWhiteSpace(line, 0, colon);
    if (keyBegin < colon) {
        constexpr std::size_t maxKeyCharacters = 60;
        std::size_t keyEnd = keyBegin;
        std::size_t keyCharacters = 0;
        bool keyHasTab = false;
        std::size_t characters = 0;
        bool tab = false;
        for (std::size_t offset = keyBegin; offset < colon;) {
            const char32_t c = text::nextScalar(line, offset);
            ++characters;
            tab = tab || c == '\t';
            if (!isWhiteSpace(c)) {
                keyEnd = offset;
                keyCharacters = characters;
                keyHasTab = tab;
            }
        }
        if (keyHasTab || keyCharacters > maxKeyCharacters)
            return std::nullopt;
        return KeyValueLine{line.substr(keyBegin, keyEnd - keyBegin), value};
    }
    std::optional<std::size_t> keyStart;
    std::size_t keyEnd = 0;
    for (std::size_t offset = 0; offset < colon;) {
        const std::size_t at = offset;
        if (text::nextScalar(line, offset) != '\t') {
            keyStart = at;
            keyEnd = offset;
        }
    }
    if (!keyStart)
        return std::nullopt;
    return KeyValueLine{line.substr(*keyStart, keyEnd - *keyStart), value};
}

bool isNumber(std::string_view text)
{
    return matchesUpToEnd(text, isWholeNumber);
}

bool isDate(std::string_view text)
{
    return matchesUpToEnd(text, isWholeDate);
}

bool isNumberOrDate(std::string_view text)
{
    return isNumber(text) || isDate(text);
}

std::string collapseSpaceRuns(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '\t') {
            out += text[i];
            continue;
        }
        out += ' ';
        while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t'))
            ++i;
    }
    return out;
}

bool charactersAreBytes(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r')
            return false;
    }
    return true;
}

void characterEnds(std::string_view line, std::vector<std::size_t>& ends)
{
    ends.clear();
    // Below U+0300 (lead bytes under 0xCC) there are no combining marks, joiners or other characters
    // that extend a cluster, so there, CR aside, every scalar is a character and ICU is not needed.
    bool scalarsAreCharacters = true;
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0xCC || c == '\r') {
            scalarsAreCharacters = false;
            break;
        }
    }
    if (!scalarsAreCharacters) {
        ends = text::graphemeEnds(line);
        return;
    }
    ends.reserve(line.size()); // no more characters than bytes: one allocation, not a doubling series
    std::size_t offset = 0;
    while (offset < line.size()) {
        text::decodeUTF8(line, offset);
        ends.push_back(offset);
    }
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        if (!found) {
            lines.push_back(text.substr(start));
            return lines;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace brimla::table_parser_detail
