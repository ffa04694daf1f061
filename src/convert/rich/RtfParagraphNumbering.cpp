/*
 * Collects an old-style \pn numbering, that is, its level, bullet flag, number style, start and
 * the text before and after the number, then turns it into an RtfOldListFormat. Call applyWord()
 * and the append methods while the \pn group is read, and format() afterwards.
 */
#include "convert/rich/RtfParagraphNumbering.h"

#include "base/Text.h"
#include "convert/rich/RtfListTable.h"

#include <algorithm>

namespace brimla::rich {
namespace {

// A number's text is a few characters; more is damage, and is not kept.
constexpr std::size_t maxText = 4096;

// The size is checked before appending, so text can pass maxText by one piece, but nothing is
// added once it has.
void appendBounded(std::string& text, std::string_view utf8)
{
    if (text.size() < maxText)
        text.append(utf8);
}

} // namespace

void RtfParagraphNumbering::applyWord(RtfWord word, int parameter)
{
    switch (word) {
    case RtfWord::NumberLevel:
        // \pnlvl counts from 1, but levels are kept from 0. So \pnlvl3 gives 2, while \pnlvl0 and
        // negative values give 0, and \pnlvl12 gives 8.
        m_level = std::clamp(parameter, 1, 9) - 1;
        break;
    case RtfWord::NumberLevelBullet:
        // A bullet level is always level 0; any later \pnlvlN still changes the level but leaves
        // the bullet flag set.
        m_level = 0;
        m_bullet = true;
        break;
    case RtfWord::NumberLevelBody:
        m_level = 0;
        break;
    case RtfWord::NumberDecimal:
        m_keyword = "decimal";
        break;
    case RtfWord::NumberUpperLetter:
        m_keyword = "upper-alpha";
        break;
    case RtfWord::NumberLowerLetter:
        m_keyword = "lower-alpha";
        break;
    case RtfWord::NumberUpperRoman:
        m_keyword = "upper-roman";
        break;
    case RtfWord::NumberLowerRoman:
        m_keyword = "lower-roman";
        break;
    case RtfWord::NumberStart:
        m_start = parameter;
        break;
    default:
        break;
    }
}

void RtfParagraphNumbering::appendTextBefore(std::string_view utf8)
{
    appendBounded(m_before, utf8);
}

void RtfParagraphNumbering::appendTextAfter(std::string_view utf8)
{
    appendBounded(m_after, utf8);
}

RtfOldListFormat RtfParagraphNumbering::format() const
{
    RtfOldListFormat format;
    format.level = m_level;
    format.start = m_start;
    if (m_bullet) {
        // A bullet level's "text before" is the bullet itself.
        const std::string_view before = text::trimSpaces(m_before);
        std::size_t offset = 0;
        format.markerFormat =
            before.empty() ? "{disc}" : bulletMarkerFormat(text::decodeUtf8(before, offset));
    } else {
        // Wraps the keyword in braces between the surrounding text. For example, before "(",
        // lower-roman and after ")" give "({lower-roman})".
        format.markerFormat = m_before + "{" + std::string(m_keyword) + "}" + m_after;
    }
    return format;
}

} // namespace brimla::rich
