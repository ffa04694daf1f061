/*
 * Scans RTF by its first byte: braces become group tokens, a backslash goes to readControl,
 * anything else is a run of text up to the next backslash or brace. readControl tells control
 * symbols, \'hh bytes and control words apart, and reads a word's signed, clamped parameter and
 * its one delimiting space. skipGroup walks bytes without building tokens and uses readControl
 * only for control words. Token text is a view into the input, valid as long as the input is.
 */
#include "convert/rich/RTFTokenizer.h"

#include "base/Text.h"

#include <algorithm>

namespace brimla::rich {
namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

RTFToken RTFTokenizer::next()
{
    RTFToken token;
    // At the end, and on every call after it, an end token.
    if (m_offset >= m_input.size())
        return token;
    const char c = m_input[m_offset];
    if (c == '{') {
        ++m_offset;
        token.kind = RTFToken::Kind::groupStart;
        return token;
    }
    if (c == '}') {
        ++m_offset;
        token.kind = RTFToken::Kind::groupEnd;
        return token;
    }
    if (c == '\\')
        return readControl();

    // A text run is never empty, since its first byte is none of the stop bytes; line breaks stay
    // in it.
    const std::size_t begin = m_offset;
    const char* data = m_input.data();
    const std::size_t size = m_input.size();
    while (m_offset < size) {
        const char d = data[m_offset];
        if (d == '\\' || d == '{' || d == '}')
            break;
        ++m_offset;
    }
    token.kind = RTFToken::Kind::text;
    token.text = m_input.substr(begin, m_offset - begin);
    return token;
}

RTFToken RTFTokenizer::readControl()
{
    RTFToken token;
    ++m_offset; // the backslash
    if (m_offset >= m_input.size())
        return token; // a lone backslash at the very end

    const char c = m_input[m_offset];
    if (!isLetter(c)) {
        ++m_offset;
        // \' without two hex digits after it becomes the control symbol ', leaving the rest as
        // text: \'4z gives the symbol and then the text 4z.
        if (c == '\'') {
            const int high = m_offset < m_input.size() ? text::hexDigitValue(m_input[m_offset]) : -1;
            const int low = m_offset + 1 < m_input.size() ? text::hexDigitValue(m_input[m_offset + 1]) : -1;
            if (high >= 0 && low >= 0) {
                m_offset += 2;
                token.kind = RTFToken::Kind::hexByte;
                // \'e9 gives 14 * 16 + 9 = 233.
                token.byte = static_cast<std::uint8_t>(high * 16 + low);
                return token;
            }
        }
        token.kind = RTFToken::Kind::controlSymbol;
        token.symbol = c;
        return token;
    }

    const std::size_t begin = m_offset;
    while (m_offset < m_input.size() && isLetter(m_input[m_offset]))
        ++m_offset;
    token.kind = RTFToken::Kind::controlWord;
    token.text = m_input.substr(begin, m_offset - begin);

    bool negative = false;
    // A minus counts only with a digit after it, so \li-x leaves -x as text.
    if (m_offset + 1 < m_input.size() && m_input[m_offset] == '-' && isDigit(m_input[m_offset + 1])) {
        negative = true;
        ++m_offset;
    }
    if (m_offset < m_input.size() && isDigit(m_input[m_offset])) {
        std::int64_t value = 0;
        while (m_offset < m_input.size() && isDigit(m_input[m_offset])) {
            // Digits past the limit are still consumed but no longer added, so the 64-bit value
            // cannot overflow: \fs99999999999 stops at 9999999999 and is clamped to 1000000000.
            if (value < parameterLimit)
                value = value * 10 + (m_input[m_offset] - '0');
            ++m_offset;
        }
        if (value > parameterLimit)
            value = parameterLimit;
        token.hasParameter = true;
        token.parameter = static_cast<std::int32_t>(negative ? -value : value);
    }
    if (m_offset < m_input.size() && m_input[m_offset] == ' ')
        ++m_offset; // the delimiting space belongs to the word

    // \bin data is stepped over, never past what remains, and yields no token of its own; a \bin
    // without a positive parameter skips nothing.
    if (token.text == "bin" && token.hasParameter && token.parameter > 0) {
        const std::size_t remaining = m_input.size() - m_offset;
        m_offset += std::min(remaining, static_cast<std::size_t>(token.parameter));
    }
    return token;
}

bool RTFTokenizer::skipGroup()
{
    // The group's opening brace was read before the call, hence depth 1.
    std::size_t depth = 1;
    const char* data = m_input.data();
    const std::size_t size = m_input.size();
    while (m_offset < size) {
        const char c = data[m_offset];
        // Only unescaped braces change the depth: \{ and \} are taken two bytes at a time below,
        // and braces in \bin data inside readControl.
        if (c == '{') {
            ++depth;
            ++m_offset;
        } else if (c == '}') {
            ++m_offset;
            if (--depth == 0)
                return true;
        } else if (c != '\\') {
            ++m_offset; // pictures are long runs of hex digits: nothing to look at
        } else if (m_offset + 1 < size && isLetter(data[m_offset + 1])) {
            readControl(); // steps over \binN data too
        } else {
            m_offset = std::min(size, m_offset + 2); // an escaped brace or backslash, or another symbol
        }
    }
    return false;
}

} // namespace brimla::rich
