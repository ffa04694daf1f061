// The parser's pattern constants, and the character and line helpers every detector uses.

#include "base/Regex.h"
#include "base/Text.h"
#include "convert/TableParserDetail.h"

#include <cstring>
#include <exception>
#include <memory>

namespace brimla::table_parser_detail {

namespace {

std::unique_ptr<const Regex> compile(std::string_view pattern)
{
    try {
        return std::make_unique<const Regex>(pattern);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ICU's "\s" over ASCII: TAB, LF, VT, FF, CR and space.
bool isAsciiWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Without multi-line mode ICU's "$" matches at the end of the text and before one line terminator
// (LF, VT, FF, CR, or CR LF) that ends it.
template <typename Whole> bool matchesUpToEnd(std::string_view text, Whole whole)
{
    if (whole(text))
        return true;
    if (text.ends_with("\r\n") && whole(text.substr(0, text.size() - 2)))
        return true;
    return !text.empty() && text.back() >= '\n' && text.back() <= '\r' &&
           whole(text.substr(0, text.size() - 1));
}

// "[\d\s.,]*\d\s*" over ASCII: only those characters, and a digit after the last non-space.
bool isNumberBody(std::string_view text)
{
    bool digitLast = false;
    for (char c : text) {
        if (isDigit(c))
            digitLast = true;
        else if (c == '.' || c == ',')
            digitLast = false;
        else if (!isAsciiWhiteSpace(c))
            return false;
    }
    return digitLast;
}

// The number pattern on ASCII text without its "$": an optional sign, the body, an optional unit.
bool isWholeAsciiNumber(std::string_view text)
{
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    static constexpr std::string_view units[] = {"", "%", "kr", "NOK", "EUR", "USD", "$"};
    for (std::string_view unit : units) {
        if (text.ends_with(unit) && isNumberBody(text.substr(0, text.size() - unit.size())))
            return true;
    }
    return false;
}

// Takes a run of 1 to `most` digits from the front of the text.
bool takeDigits(std::string_view& text, std::size_t most)
{
    std::size_t count = 0;
    while (count < text.size() && isDigit(text[count]))
        ++count;
    if (count < 1 || count > most)
        return false;
    text.remove_prefix(count);
    return true;
}

bool takeDateSeparator(std::string_view& text)
{
    if (text.empty() || (text.front() != '.' && text.front() != '/' && text.front() != '-'))
        return false;
    text.remove_prefix(1);
    return true;
}

// The date pattern on ASCII text without its "$".
bool isWholeAsciiDate(std::string_view text)
{
    return takeDigits(text, 4) && takeDateSeparator(text) && takeDigits(text, 2) && takeDateSeparator(text) &&
           takeDigits(text, 4) && text.empty();
}

} // namespace

const Regex* separatorLinePattern()
{
    static const std::unique_ptr<const Regex> pattern =
        compile(R"(^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$)");
    return pattern.get();
}

const Regex* keyValueLinePattern()
{
    static const std::unique_ptr<const Regex> pattern = compile(R"(^\s*([^:\t]{1,60}?)\s*:\s+(\S.*)$)");
    return pattern.get();
}

const Regex* numberPattern()
{
    static const std::unique_ptr<const Regex> pattern =
        compile(R"(^[-+]?[\d\s.,]*\d\s*(%|kr|NOK|EUR|USD|€|\$)?$)");
    return pattern.get();
}

const Regex* datePattern()
{
    static const std::unique_ptr<const Regex> pattern = compile(R"(^\d{1,4}[./-]\d{1,2}[./-]\d{1,4}$)");
    return pattern.get();
}

const Regex* spaceRunPattern()
{
    static const std::unique_ptr<const Regex> pattern = compile(R"([ \t]+)");
    return pattern.get();
}

bool matches(const Regex* pattern, std::string_view text)
{
    if (!pattern)
        return false;
    try {
        return pattern->search(text);
    } catch (const std::exception&) {
        return false;
    }
}

// Every table cell may be tested, and ICU costs some hundred nanoseconds a call, so ASCII text (where
// "\d" and "\s" have their small ASCII meaning) is matched by hand; anything else goes to ICU.
bool isNumber(std::string_view text)
{
    if (numberPattern() && isAscii(text))
        return matchesUpToEnd(text, isWholeAsciiNumber);
    return matches(numberPattern(), text);
}

bool isDate(std::string_view text)
{
    if (datePattern() && isAscii(text))
        return matchesUpToEnd(text, isWholeAsciiDate);
    return matches(datePattern(), text);
}

bool isNumberOrDate(std::string_view text)
{
    return isNumber(text) || isDate(text);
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
    std::size_t offset = 0;
    while (offset < line.size()) {
        text::decodeUtf8(line, offset);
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

bool isBlank(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char c = text[offset];
        if (static_cast<unsigned char>(c) < 0x80) {
            if (c != ' ' && c != '\t')
                return false;
            ++offset;
        } else if (!text::isSpace(text::decodeUtf8(text, offset))) {
            return false;
        }
    }
    return true;
}

std::string_view trimmedSpaces(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    text = text.substr(begin, end - begin);
    // The other spaces (no-break, ideographic, ...) are not ASCII: only then is the full walk needed.
    if (!text.empty() &&
        (static_cast<unsigned char>(text.front()) >= 0x80 || static_cast<unsigned char>(text.back()) >= 0x80))
        return text::trimSpaces(text);
    return text;
}

} // namespace brimla::table_parser_detail
