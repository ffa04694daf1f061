#include "selection/SelectionPromptRules.h"

#include "base/Text.h"

#include <cstddef>
#include <string>

namespace brimla {
namespace {

// Whether the character at `offset` is white space as "\s" means it; false past the end.
bool isWhiteSpaceAt(std::string_view text, std::size_t offset)
{
    return offset < text.size() && text::isSpaceOrNewline(text::nextScalar(text, offset));
}

// "#{1,6}\s": one to six hashes, then white space. A seventh hash stands where the space must be.
bool isHeading(std::string_view line)
{
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && isWhiteSpaceAt(line, hashes);
}

// "---+\s*$": three hyphens or more and nothing but white space after them. "$" may also stand
// before a final line terminator, which "\s*" takes anyway.
bool isRule(std::string_view line)
{
    std::size_t offset = 0;
    while (offset < line.size() && line[offset] == '-')
        ++offset;
    if (offset < 3)
        return false;
    while (offset < line.size()) {
        if (!text::isSpaceOrNewline(text::nextScalar(line, offset)))
            return false;
    }
    return true;
}

// "\d+[.)]\s": decimal digits of any script, a full stop or a parenthesis, white space.
bool isNumberedItem(std::string_view line)
{
    std::size_t offset = 0;
    std::size_t afterDigits = 0;
    while (offset < line.size()) {
        if (!text::isDecimalDigit(text::nextScalar(line, offset)))
            break;
        afterDigits = offset;
    }
    if (afterDigits == 0 || afterDigits >= line.size())
        return false;
    const char mark = line[afterDigits];
    return (mark == '.' || mark == ')') && isWhiteSpaceAt(line, afterDigits + 1);
}

// "\|.*\|": a second pipe before any line terminator ("." matches none).
bool isTableRow(std::string_view line)
{
    std::size_t offset = 1;
    while (offset < line.size()) {
        const char32_t c = text::nextScalar(line, offset);
        if (c == U'|')
            return true;
        if (text::isLineTerminator(c))
            return false;
    }
    return false;
}

// "\*\*[^*]+\*\*": a run of other characters with two stars or more on each side.
bool hasBold(std::string_view text)
{
    bool openedByTwoStars = false; // the run just read came after two stars or more
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t starsBegin = offset;
        while (offset < text.size() && text[offset] == '*')
            ++offset;
        const bool twoStars = offset - starsBegin >= 2;
        if (twoStars && openedByTwoStars)
            return true;
        const std::size_t otherBegin = offset;
        while (offset < text.size() && text[offset] != '*')
            ++offset;
        openedByTwoStars = twoStars && offset > otherBegin;
    }
    return false;
}

// "`[^`]+`": two backticks with something between them. UTF-8 keeps ASCII bytes out of other
// characters' encodings, so bytes can be counted for characters here.
bool hasInlineCode(std::string_view text)
{
    bool afterBacktick = false;
    std::size_t since = 0;
    for (const char c : text) {
        if (c == '`') {
            if (afterBacktick && since > 0)
                return true;
            afterBacktick = true;
            since = 0;
        } else {
            ++since;
        }
    }
    return false;
}

// "\[[^\]]+\]\([^)]+\)": "[", text without "]", "](", text without ")", ")". The text in brackets
// runs from any "[" after the last "]" before the closing one, so the first such "[" decides.
bool hasLink(std::string_view text)
{
    std::size_t firstOpen = std::string_view::npos; // the first "[" since the last "]"
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '[') {
            if (firstOpen == std::string_view::npos)
                firstOpen = at;
            continue;
        }
        if (text[at] != ']')
            continue;
        const bool bracketed = firstOpen != std::string_view::npos && firstOpen + 1 < at;
        firstOpen = std::string_view::npos;
        if (!bracketed || at + 2 >= text.size() || text[at + 1] != '(' || text[at + 2] == ')')
            continue;
        // The first ")" from here closes it. When there is none, no later "](" has one either, so
        // the search ends here whichever way it goes, and the text is read once.
        return text.find(')', at + 3) != std::string_view::npos;
    }
    return false;
}

} // namespace

bool SelectionPromptRules::asksForSource(std::string_view instruction)
{
    const std::string lowered = text::toLower(instruction);
    for (const std::string_view format : sourceFormats) {
        if (lowered.find(format) != std::string::npos)
            return true;
    }
    return false;
}

bool SelectionPromptRules::looksLikeMarkdown(std::string_view answer)
{
    std::size_t lineBegin = 0;
    while (true) {
        const std::size_t lineEnd = answer.find('\n', lineBegin);
        const std::string_view line = answer.substr(
            lineBegin, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineBegin);
        if (matchesBlockPattern(text::trimSpaces(line)))
            return true;
        if (lineEnd == std::string_view::npos)
            break;
        lineBegin = lineEnd + 1;
    }
    return matchesInlinePattern(answer);
}

bool SelectionPromptRules::matchesBlockPattern(std::string_view line)
{
    if (line.empty())
        return false;
    switch (line[0]) {
    case '#':
        return isHeading(line);
    case '-':
        return isWhiteSpaceAt(line, 1) || isRule(line);
    case '*':
    case '+':
    case '>':
        return isWhiteSpaceAt(line, 1);
    case '|':
        return isTableRow(line);
    case '`':
        return line.starts_with("```");
    default:
        return isNumberedItem(line);
    }
}

bool SelectionPromptRules::matchesInlinePattern(std::string_view text)
{
    return hasBold(text) || hasInlineCode(text) || hasLink(text);
}

} // namespace brimla
