/*
 * Finds what is left of a UTF-8 string after dropping characters of one class from both ends, and
 * tells whether a string holds only spaces and newlines. The three trim functions pass their class
 * test to one template, which decodes forward from the front and backward from the end.
 */
#include "convert/markdown/TextEdges.h"

#include "base/Text.h"

namespace brimla::text_edges {

namespace {

bool isSpace(char32_t c)
{
    // In ASCII, only SPACE and TAB count as spaces; LF through CR count as newlines, not as
    // spaces.
    return c < 0x80 ? c == ' ' || c == '\t' : text::isSpace(c);
}

bool isSpaceOrNewline(char32_t c)
{
    return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : text::isSpaceOrNewline(c);
}

bool isLineBreak(char32_t c)
{
    return c < 0x80 ? c >= '\n' && c <= '\r' : text::isSpaceOrNewline(c) && !text::isSpace(c);
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

template <typename InClass> std::string_view trimmed(std::string_view text, InClass inClass)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t after = begin;
        if (!inClass(text::nextScalar(text, after)))
            break;
        begin = after;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Back to the first byte of the last character: past at most three continuation bytes. A
        // sequence that does not decode to exactly that character is ill-formed, and is kept.
        std::size_t start = end - 1;
        // Stopping at begin keeps the back scan out of bytes the front scan already kept. For "a"
        // followed by U+3000, start steps back from 3 to 1 and decoding from there ends at 4, so
        // end becomes 1.
        while (start > begin && end - start < 4 && isContinuation(text[start]))
            --start;
        std::size_t after = start;
        const char32_t last = text::nextScalar(text, after);
        if (after != end || !inClass(last))
            break;
        end = start;
    }
    // The result is a view into the caller's text, so it is valid only while that text is.
    return text.substr(begin, end - begin);
}

} // namespace

std::string_view trimSpaces(std::string_view text)
{
    return trimmed(text, isSpace);
}

std::string_view trimSpacesAndNewlines(std::string_view text)
{
    return trimmed(text, isSpaceOrNewline);
}

std::string_view trimLineBreaks(std::string_view text)
{
    return trimmed(text, isLineBreak);
}

bool isBlank(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();) {
        if (!isSpaceOrNewline(text::nextScalar(text, offset)))
            return false;
    }
    return true;
}

} // namespace brimla::text_edges
