/*
 * Classifies characters and finds grapheme-aware character boundaries for the Markdown pass, using
 * ICU properties. Characters indexes a text per user-perceived character in three ways: ASCII text
 * without CR LF serves as its own index; a per-scalar walk is used when every scalar stands alone;
 * otherwise ICU's grapheme boundaries are used, and multi-scalar characters are flagged with
 * compoundCharacter. endsCharacter and beginsCharacter decide the same boundary for one ASCII byte
 * from a single neighbouring scalar. beginsWith and endsWith build on them, so "*" followed by a
 * combining mark is no "*". appendEscaped is a separate HTML escaper.
 */
#include "convert/markdown/MarkdownCharacters.h"

#include "base/Text.h"

#include <unicode/uchar.h>

namespace brimla::markdown {

namespace {

// Clears the compound flag, so the classifiers see the character's first scalar.
char32_t scalarOf(char32_t code)
{
    return code & ~compoundCharacter;
}

bool isAsciiControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

bool isContinuationByte(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xC0;
}

// ICU's Grapheme_Cluster_Break value of the scalar, compared against the U_GCB_* constants.
int graphemeBreak(char32_t scalar)
{
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// A scalar of these classes never joins its neighbours into one character, apart from CR LF:
// every rule that joins scalars names another class.
bool standsAlone(char32_t scalar)
{
    const int kind = graphemeBreak(scalar);
    return kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF;
}

// The scalar that ends at `end` (U+FFFD when the bytes before `end` are ill-formed), and where it
// begins. A well-formed sequence decodes the same way forwards, so this agrees with a forward walk.
char32_t scalarBefore(std::string_view text, std::size_t end, std::size_t& begin)
{
    // Needs end > 0. It steps back over at most three continuation bytes, since a UTF-8 scalar
    // spans at most four, and then decodes forward. If decoding does not land exactly on end, the
    // byte before end is taken alone as U+FFFD.
    begin = end - 1;
    while (begin > 0 && end - begin < 4 && isContinuationByte(static_cast<unsigned char>(text[begin])))
        --begin;
    std::size_t offset = begin;
    const char32_t scalar = text::decodeUTF8(text, offset);
    if (offset == end)
        return scalar;
    begin = end - 1;
    return 0xFFFD;
}

} // namespace

bool isWhiteSpace(char32_t code)
{
    const char32_t scalar = scalarOf(code);
    // ASCII white space is the space and tab through carriage return.
    if (scalar < 0x80)
        return scalar == ' ' || (scalar >= '\t' && scalar <= '\r');
    return text::isSpaceOrNewline(scalar);
}

bool isWordCharacter(char32_t code)
{
    const char32_t scalar = scalarOf(code);
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') ||
               (scalar >= '0' && scalar <= '9') || scalar == '_';
    const auto c = static_cast<UChar32>(scalar);
    // Beyond ASCII, a scalar with Alphabetic or Nd is a word character, so "é" is one.
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

Characters::Characters(std::string_view text) : m_text(text), m_count(text.size())
{
    // Any non-ASCII byte, or a CR LF pair, leaves this fast path. On it, m_codes and m_offsets
    // stay empty, and at() and offset() index bytes directly.
    bool bytes = true;
    for (std::size_t i = 0; i < text.size() && bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        bytes = byte < 0x80 && !(byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    }
    if (bytes)
        return;

    m_codes.reserve(text.size());
    m_offsets.reserve(text.size() + 1);
    bool alone = true;
    char32_t previous = 0;
    for (std::size_t offset = 0; offset < text.size() && alone;) {
        const std::size_t begin = offset;
        const char32_t scalar = text::decodeUTF8(text, offset);
        // The walk stops at the first scalar that could join a neighbour, or at an LF after CR,
        // and the index is then rebuilt from ICU boundaries.
        alone = (scalar < 0x80 || standsAlone(scalar)) && !(previous == '\r' && scalar == '\n');
        m_codes.push_back(scalar);
        m_offsets.push_back(static_cast<std::uint32_t>(begin));
        previous = scalar;
    }
    if (!alone) {
        // Combining marks, emoji sequences, Hangul syllables and the like: ICU knows the rules.
        m_codes.clear();
        m_offsets.clear();
        std::size_t begin = 0;
        for (const std::size_t end : text::graphemeEnds(text)) {
            std::size_t offset = begin;
            const char32_t first = text::decodeUTF8(text, offset);
            // A cluster whose first scalar fills it is stored plain; "e" plus U+0301 is stored as
            // 'e' | compoundCharacter.
            m_codes.push_back(offset == end ? first : first | compoundCharacter);
            m_offsets.push_back(static_cast<std::uint32_t>(begin));
            begin = end;
        }
    }
    m_count = m_codes.size();
    // A final offset equal to the text length lets offset(size()) and slice() reach the end of the
    // text.
    m_offsets.push_back(static_cast<std::uint32_t>(text.size()));
}

bool endsCharacter(std::string_view text, std::size_t index)
{
    // The last byte, or an index past it, always ends a character.
    if (index + 1 >= text.size())
        return true;
    const auto byte = static_cast<unsigned char>(text[index]);
    const auto next = static_cast<unsigned char>(text[index + 1]);
    if (byte == '\r')
        return next != '\n';
    // A control byte other than CR before LF, or an ASCII byte followed by ASCII, ends here.
    // Otherwise the next scalar decides, since Extend, ZWJ or SpacingMark would join it.
    if (isAsciiControl(byte) || next < 0x80)
        return true;
    std::size_t offset = index + 1;
    const int kind = graphemeBreak(text::decodeUTF8(text, offset));
    return kind != U_GCB_EXTEND && kind != U_GCB_ZWJ && kind != U_GCB_SPACING_MARK;
}

bool beginsCharacter(std::string_view text, std::size_t index)
{
    if (index == 0)
        return true;
    const auto byte = static_cast<unsigned char>(text[index]);
    const auto previous = static_cast<unsigned char>(text[index - 1]);
    if (byte == '\n' && previous == '\r')
        return false;
    // Only an LF after CR, or a Prepend scalar before a non-control byte, keeps a character from
    // beginning here.
    if (isAsciiControl(byte) || previous < 0x80)
        return true;
    std::size_t begin = 0;
    return graphemeBreak(scalarBefore(text, index, begin)) != U_GCB_PREPEND;
}

bool beginsWith(std::string_view text, std::string_view prefix)
{
    // An empty prefix never matches, and neither does "*" followed by U+0301, because the "*" does
    // not end a character there.
    return !prefix.empty() && text.starts_with(prefix) && endsCharacter(text, prefix.size() - 1);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return !suffix.empty() && text.ends_with(suffix) && beginsCharacter(text, text.size() - suffix.size());
}

void appendEscaped(std::string& out, std::string_view text)
{
    std::size_t plain = 0;
    // plain marks where the pending run of unescaped bytes starts; each run is copied with one
    // append before its entity.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text, plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(text, plain, text.size() - plain);
}

} // namespace brimla::markdown
