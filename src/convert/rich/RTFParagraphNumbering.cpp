/*
 * Collects the settings of one old-style \pn group as it is read and turns them into a marker
 * format in the list table's notation. begin clears everything, applyWord, appendTextBefore and
 * appendTextAfter fill it in token order, and format reads the result once the group has ended. A
 * bullet level takes its marker from the first character of its "text before". Any other style
 * wraps its number keyword in the text before and after it.
 */
#include "convert/rich/RTFParagraphNumbering.h"

#include "base/Text.h"
#include "convert/rich/RTFListTable.h"

#include <algorithm>

namespace brimla::rich {
namespace {

// A number's text is a few characters; more is damage, and is not kept.
constexpr std::size_t maxText = 4096;

void appendBounded(std::string& text, std::string_view utf8)
{
    // The size is checked before appending, so a text can pass maxText by one piece at most; after
    // that every further piece is dropped.
    if (text.size() < maxText)
        text.append(utf8);
}

} // namespace

void RTFParagraphNumbering::applyWord(RTFWord word, int parameter)
{
    switch (word) {
    case RTFWord::numberLevel:
        // \pnlvl counts levels from 1 to 9 and is stored zero-based: \pnlvl3 gives 2, while
        // \pnlvl0 and \pnlvl12 give 0 and 8.
        m_level = std::clamp(parameter, 1, 9) - 1;
        break;
    case RTFWord::numberLevelBullet:
        m_level = 0;
        m_bullet = true;
        break;
    case RTFWord::numberLevelBody:
        m_level = 0;
        break;
    case RTFWord::numberDecimal:
        m_keyword = "decimal";
        break;
    case RTFWord::numberUpperLetter:
        m_keyword = "upper-alpha";
        break;
    case RTFWord::numberLowerLetter:
        m_keyword = "lower-alpha";
        break;
    case RTFWord::numberUpperRoman:
        m_keyword = "upper-roman";
        break;
    case RTFWord::numberLowerRoman:
        m_keyword = "lower-roman";
        break;
    case RTFWord::numberStart:
        m_start = parameter;
        break;
    default:
        break;
    }
}

void RTFParagraphNumbering::appendTextBefore(std::string_view utf8)
{
    appendBounded(m_before, utf8);
}

void RTFParagraphNumbering::appendTextAfter(std::string_view utf8)
{
    appendBounded(m_after, utf8);
}

RTFOldListFormat RTFParagraphNumbering::format() const
{
    RTFOldListFormat format;
    format.level = m_level;
    format.start = m_start;
    if (m_bullet) {
        // A bullet level's "text before" is the bullet itself.
        const std::string_view before = text::trimSpaces(m_before);
        std::size_t offset = 0;
        // Only the first character after trimming chooses the bullet, decoded from offset 0; what
        // follows it is ignored.
        format.markerFormat =
            before.empty() ? "{disc}" : bulletMarkerFormat(text::decodeUTF8(before, offset));
    } else {
        // For example, "(" before, lower-roman and ")" after give "({lower-roman})"; with no text
        // around it the default gives "{decimal}".
        format.markerFormat = m_before + "{" + std::string(m_keyword) + "}" + m_after;
    }
    return format;
}

} // namespace brimla::rich
