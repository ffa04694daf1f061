/*
 * Reads an RTF document into an AttributedString in one pass. Tokens from RtfTokenizer are pulled
 * in a single loop, and a stack of groups is kept; each group is a copy of its parent's character
 * format, paragraph format and destination. Control words either change the current group's state,
 * feed the font table, the list table or the \pn numbering being read, or send text and paragraph,
 * cell and row ends to RtfDocumentBuilder. Plain 8-bit text is buffered per code page and decoded
 * before any control word, control symbol or group boundary, so every piece reaches its
 * destination in order. The builder is finished with the paragraph format in effect at the end.
 */
#include "convert/rich/RtfReader.h"

#include "base/Text.h"
#include "convert/rich/RtfCodePages.h"
#include "convert/rich/RtfControlWords.h"
#include "convert/rich/RtfDocumentBuilder.h"
#include "convert/rich/RtfFontTable.h"
#include "convert/rich/RtfHyperlink.h"
#include "convert/rich/RtfListTable.h"
#include "convert/rich/RtfTables.h"
#include "convert/rich/RtfTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace brimla::rich {
namespace {

// Deeper groups than this are read as part of the deepest one: their text counts, their
// formatting does not. Keeps memory bounded on 100,000 nested braces.
constexpr std::size_t maxGroupDepth = 1000;
constexpr int maxUnicodeSkip = 64;
constexpr int maxHalfPoints = 3276; // 1638 points, Word's largest size
constexpr int maxIndent = 31680;    // 22 inches in twips
constexpr std::size_t maxInstruction = 4096;

// Where a group's text goes.
enum class Destination : std::uint8_t {
    Text,
    // Text read into a Discard group is dropped, as is text in any destination that deliver() does
    // not list.
    Discard,
    FontTable,
    ListTable,
    List,
    ListLevel,
    LevelText,
    LevelMarker,
    ListOverrideTable,
    ListOverride,
    Field,
    FieldInstruction,
    ListMarker,
    Numbering,
    NumberTextBefore,
    NumberTextAfter,
    NestedTableProperties,
};

// Everything a group saves and its end restores.
struct Group {
    RtfCharacterFormat character;
    RtfParagraphFormat paragraph;
    bool hidden = false;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
    // What a field's result, and the Unicode half of an \upr pair, are read as.
    Destination fieldResultDestination = Destination::Text;
    Destination unicodePairDestination = Destination::Text;
    bool inUnicodePair = false;
    // Marks the group in which \pn began, so that closing it commits the numbering to the
    // enclosing group's paragraph exactly once.
    bool startedNumbering = false;
    // Index into m_fields of the field this group belongs to, or -1 outside any field. Inner
    // groups inherit it, so \fldinst and \fldrslt find their field.
    int field = -1;
    int instructionField = -1;
};

struct Field {
    std::string instruction;
    int link = -2; // -2: not looked at yet, -1: not a link
};

// An old-style \pn numbering being read.
struct Numbering {
    int level = 0;
    bool bullet = false;
    std::string keyword = "decimal";
    int start = 1;
    std::string before;
    std::string after;
};

bool isOn(const RtfToken& token)
{
    // A missing parameter or any nonzero one turns the property on: \b and \b1 mean bold, \b0
    // means not bold.
    return !token.hasParameter || token.parameter != 0;
}

// Words that put characters into the text or end paragraphs, cells and rows: the only ones still
// obeyed in groups nested too deep.
bool producesText(RtfWord word)
{
    return word == RtfWord::Unicode || (word >= RtfWord::Paragraph && word <= RtfWord::ZeroWidthNonJoiner);
}

bool isDestination(RtfWord word)
{
    // Every word that opens a group of its own, so that a group nested too deep can still be
    // skipped in full.
    return isReadDestination(word) || word == RtfWord::Skipped || word == RtfWord::Picture ||
           word == RtfWord::Object || word == RtfWord::CocoaAttachment;
}

class Reader final {
public:
    // m_builder takes references to m_fonts and m_lists. Both are declared before it, so they are
    // constructed first.
    explicit Reader(std::string_view rtf) : m_tokens(rtf), m_builder(m_fonts, m_lists) {}

    AttributedString read();

private:
    Group& group() { return m_stack.back(); }

    void openGroup();
    void closeGroup();
    void skipGroup();

    void word(const RtfToken& token);
    void symbol(char symbol);
    void text(std::string_view bytes);
    void unicode(std::int32_t value);

    int currentCodePage() const;
    void appendBytes(std::string_view bytes);
    void flushBytes();
    void deliver(std::string_view utf8);
    void deliverScalar(char32_t scalar);

    void endParagraph();
    int linkOfField(int field);
    void commitNumbering(RtfParagraphFormat& paragraph);

    RtfTokenizer m_tokens;
    RtfFontTable m_fonts;
    RtfListTable m_lists;
    RtfDocumentBuilder m_builder;
    RtfTextDecoder m_decoder;

    std::vector<Group> m_stack;
    std::size_t m_overflow = 0; // groups opened beyond maxGroupDepth and not closed yet
    RtfParagraphFormat m_finalParagraph;

    int m_documentCodePage = defaultCodePage;
    int m_defaultFont = 0;
    std::size_t m_fontEntryDepth = 0; // the group depth at which the font entry being read began

    std::string m_bytes; // 8-bit text not decoded yet, all in one code page
    int m_bytesCodePage = defaultCodePage;
    std::string m_decoded;
    char16_t m_highSurrogate = 0;
    std::size_t m_fallbackToSkip = 0; // what follows a \u for readers without Unicode
    bool m_ignorable = false;         // after \*
    bool m_attachmentSignPending = false;

    std::vector<Field> m_fields;
    Numbering m_numbering;
};

AttributedString Reader::read()
{
    m_stack.reserve(64);
    // Discards the opening brace; the root group is pushed by hand because openGroup() copies a
    // parent group and there is none yet.
    RtfToken token = m_tokens.next(); // the opening brace, checked by the caller
    m_stack.emplace_back();
    // The loop ends once the root group closes; anything after its closing brace is never read.
    while (!m_stack.empty()) {
        token = m_tokens.next();
        if (token.kind != RtfToken::Kind::ControlWord)
            m_ignorable = m_ignorable && token.kind == RtfToken::Kind::ControlSymbol && token.symbol == '*';
        switch (token.kind) {
        case RtfToken::Kind::End:
            flushBytes();
            // Input that ends with groups still open is finished with the innermost group's
            // paragraph format.
            return m_builder.finish(group().paragraph);
        case RtfToken::Kind::GroupStart:
            openGroup();
            break;
        case RtfToken::Kind::GroupEnd:
            closeGroup();
            break;
        case RtfToken::Kind::ControlWord:
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                break;
            }
            flushBytes();
            word(token);
            break;
        case RtfToken::Kind::ControlSymbol:
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                break;
            }
            flushBytes();
            symbol(token.symbol);
            break;
        case RtfToken::Kind::HexByte:
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                break;
            }
            appendBytes(std::string_view(reinterpret_cast<const char*>(&token.byte), 1));
            break;
        case RtfToken::Kind::Text:
            text(token.text);
            break;
        }
    }
    flushBytes();
    return m_builder.finish(m_finalParagraph);
}

void Reader::openGroup()
{
    // Pending bytes are decoded before the new group can change the font, and with it the code
    // page.
    flushBytes();
    m_fallbackToSkip = 0;
    // Once the depth limit is reached, deeper braces are only counted and nothing is pushed, so
    // the deepest real group goes on receiving their text.
    if (m_overflow > 0 || m_stack.size() >= maxGroupDepth) {
        ++m_overflow;
        return;
    }
    // The child starts as a copy of its parent, and closing it restores the parent's state simply
    // by popping.
    Group inner = m_stack.back();
    inner.startedNumbering = false;
    m_stack.push_back(inner);
}

void Reader::closeGroup()
{
    flushBytes();
    m_fallbackToSkip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    // A font table entry ends when the group it began in closes, which lets the name and \cpg
    // inside nested groups count for it.
    if (m_fontEntryDepth > 0 && m_stack.size() <= m_fontEntryDepth) {
        m_fonts.endEntry();
        m_fontEntryDepth = 0;
    }
    const bool numbering = m_stack.back().startedNumbering;
    // The root group's paragraph is saved before the pop, because finish() is called once the
    // stack is empty.
    if (m_stack.size() == 1)
        m_finalParagraph = m_stack.back().paragraph;
    m_stack.pop_back();
    // A \pn group's numbering applies to the paragraph of the group around it, which is why it is
    // committed after the pop.
    if (numbering && !m_stack.empty())
        commitNumbering(group().paragraph);
}

void Reader::skipGroup()
{
    // The tokenizer is expected to leave the token stream after the group's closing brace.
    // closeGroup() then pops the group the destination word stood in, or lowers m_overflow.
    m_tokens.skipGroup(); // at the end of the input the loop ends on its own
    closeGroup();
}

void Reader::word(const RtfToken& token)
{
    const RtfWord word = lookupRtfWord(token.text);
    if (m_ignorable) {
        m_ignorable = false;
        // In {\*\generator ...}, for example, the word is not a read destination, so the whole
        // group is skipped rather than having its text appear.
        if (!isReadDestination(word)) {
            skipGroup();
            return;
        }
    }
    // Inside groups nested too deep, a destination word would otherwise let that group's text leak
    // into the body, so such groups are skipped.
    if (m_overflow > 0 && !producesText(word)) {
        if (isDestination(word))
            skipGroup();
        return;
    }

    Group& g = group();
    const std::int32_t parameter = token.parameter;
    switch (word) {
    case RtfWord::Unknown:
        break;

    case RtfWord::Ansi:
        m_documentCodePage = defaultCodePage;
        break;
    case RtfWord::Mac:
        m_documentCodePage = 10000;
        break;
    case RtfWord::Pc:
        m_documentCodePage = 437;
        break;
    case RtfWord::Pca:
        m_documentCodePage = 850;
        break;
    case RtfWord::AnsiCodePage:
        // A zero or negative \ansicpg is ignored, and the code page set earlier stays.
        if (parameter > 0)
            m_documentCodePage = parameter;
        break;
    case RtfWord::DefaultFont:
        m_defaultFont = std::max(0, parameter);
        m_builder.setDefaultFont(m_defaultFont);
        break;
    case RtfWord::UnicodeSkip:
        g.unicodeSkip = std::clamp(parameter, 0, maxUnicodeSkip);
        break;
    case RtfWord::Unicode:
        unicode(parameter);
        m_fallbackToSkip = static_cast<std::size_t>(g.unicodeSkip);
        break;

    case RtfWord::FontTable:
        g.destination = Destination::FontTable;
        break;
    case RtfWord::ListTable:
        g.destination = Destination::ListTable;
        break;
    case RtfWord::List:
        m_lists.beginList();
        g.destination = Destination::List;
        break;
    case RtfWord::ListLevel:
        // A \listlevel outside a \list has nowhere to go, so its group is skipped.
        if (g.destination != Destination::List) {
            skipGroup();
            break;
        }
        m_lists.beginLevel();
        g.destination = Destination::ListLevel;
        break;
    case RtfWord::LevelText:
    case RtfWord::LevelMarker:
        if (g.destination != Destination::ListLevel) {
            skipGroup();
            break;
        }
        g.destination = word == RtfWord::LevelText ? Destination::LevelText : Destination::LevelMarker;
        break;
    case RtfWord::ListOverrideTable:
        g.destination = Destination::ListOverrideTable;
        break;
    case RtfWord::ListOverride:
        m_lists.beginOverride();
        g.destination = Destination::ListOverride;
        break;
    case RtfWord::Field:
        m_fields.emplace_back();
        g.field = static_cast<int>(m_fields.size()) - 1;
        // Text in the field's own group is dropped; the destination in force before \field is
        // saved so that \fldrslt can send the result there.
        g.fieldResultDestination = g.destination;
        g.destination = Destination::Field;
        break;
    case RtfWord::FieldInstruction:
        g.destination = g.field >= 0 ? Destination::FieldInstruction : Destination::Discard;
        g.instructionField = g.field;
        break;
    case RtfWord::FieldResult:
        if (g.field >= 0) {
            g.destination = g.fieldResultDestination;
            // The link is computed once from the instruction read so far, and put on the result's
            // character format, so the result text carries it.
            if (const int link = linkOfField(g.field); link >= 0)
                g.character.link = link;
        }
        break;
    case RtfWord::ListText:
    case RtfWord::NumberText:
        // A marker is read only in body text; inside other destinations its text is dropped.
        if (g.destination == Destination::Text) {
            m_builder.beginMarker(g.character);
            g.destination = Destination::ListMarker;
        } else {
            g.destination = Destination::Discard;
        }
        break;
    case RtfWord::Numbering:
        // Each \pn starts from defaults, so nothing from an earlier numbering carries over.
        m_numbering = Numbering{};
        g.destination = Destination::Numbering;
        g.startedNumbering = true;
        break;
    case RtfWord::NumberTextAfter:
    case RtfWord::NumberTextBefore:
        if (g.destination != Destination::Numbering) {
            skipGroup();
            break;
        }
        g.destination =
            word == RtfWord::NumberTextAfter ? Destination::NumberTextAfter : Destination::NumberTextBefore;
        break;
    case RtfWord::ShapePicture:
        break; // its picture is the picture; \nonshppict repeats it for older readers
    case RtfWord::NestedTableProperties:
        g.destination = Destination::NestedTableProperties;
        break;
    case RtfWord::UnicodePair:
        g.unicodePairDestination = g.destination;
        g.inUnicodePair = true;
        g.destination = Destination::Discard;
        break;
    case RtfWord::UnicodeDestination:
        if (g.inUnicodePair)
            g.destination = g.unicodePairDestination;
        break;
    case RtfWord::Skipped:
        skipGroup();
        break;
    case RtfWord::Picture:
    case RtfWord::Object:
    case RtfWord::CocoaAttachment:
        // The attachment becomes one U+FFFC character, and only when it is in visible body text;
        // the group's contents are skipped either way.
        if (g.destination == Destination::Text && !g.hidden)
            m_builder.appendText("\uFFFC", g.character);
        m_attachmentSignPending = word == RtfWord::CocoaAttachment;
        skipGroup();
        break;

    // \plain keeps the link, so that a \plain inside a hyperlink's result does not cut the link
    // off.
    case RtfWord::Plain: {
        const int link = g.character.link;
        g.character = RtfCharacterFormat{};
        g.character.link = link;
        g.hidden = false;
        break;
    }
    case RtfWord::Bold:
        g.character.bold = isOn(token);
        break;
    case RtfWord::Italic:
        g.character.italic = isOn(token);
        break;
    case RtfWord::Strike:
    case RtfWord::DoubleStrike:
        g.character.strike = isOn(token);
        break;
    case RtfWord::Hidden:
        g.hidden = isOn(token);
        break;
    case RtfWord::Font:
        // Inside the font table, \fN starts entry N at this depth. Elsewhere, a bare \f without a
        // number leaves the font unchanged.
        if (g.destination == Destination::FontTable) {
            m_fonts.beginEntry(parameter);
            m_fontEntryDepth = m_stack.size();
        } else if (token.hasParameter) {
            g.character.font = std::max(0, parameter);
        }
        break;
    case RtfWord::FontSize:
        g.character.halfPoints =
            token.hasParameter && parameter > 0 ? std::min(parameter, maxHalfPoints) : 24;
        break;

    case RtfWord::ParagraphDefaults:
        g.paragraph = RtfParagraphFormat{};
        break;
    case RtfWord::ListNumber:
        // Inside a \listoverride, \lsN numbers that override; elsewhere, it names the override a
        // paragraph uses.
        if (g.destination == Destination::ListOverride)
            m_lists.setOverrideNumber(parameter);
        else
            g.paragraph.listNumber = std::max(0, parameter);
        break;
    case RtfWord::ListLevelNumber:
        g.paragraph.listLevel = std::clamp(parameter, 0, 8);
        break;
    case RtfWord::InTable:
        g.paragraph.inTable = true;
        break;
    case RtfWord::TableNesting:
        g.paragraph.nesting = std::clamp(parameter, 0, RtfTables::maxDepth);
        break;
    case RtfWord::LeftIndent:
        g.paragraph.leftIndent = std::clamp(parameter, -maxIndent, maxIndent);
        break;

    case RtfWord::Paragraph:
        endParagraph();
        break;
    case RtfWord::Line:
        deliver("\u2028");
        break;
    case RtfWord::Tab:
        deliver("\t");
        break;
    case RtfWord::Section:
    case RtfWord::Page:
        if (g.destination == Destination::Text)
            m_builder.breakParagraph(g.paragraph, g.character);
        break;
    case RtfWord::Cell:
    case RtfWord::NestedCell:
        if (g.destination == Destination::Text)
            m_builder.endCell(g.paragraph, g.character, word == RtfWord::NestedCell);
        break;
    case RtfWord::Row:
    case RtfWord::NestedRow:
        // A nested table's \nestrow comes inside \nesttableprops, so rows are ended there as well
        // as in body text.
        if (g.destination == Destination::Text || g.destination == Destination::NestedTableProperties)
            m_builder.endRow(g.paragraph, g.character, word == RtfWord::NestedRow);
        break;
    case RtfWord::EmDash:
        deliver("\u2014");
        break;
    case RtfWord::EnDash:
        deliver("\u2013");
        break;
    case RtfWord::EmSpace:
        deliver("\u2003");
        break;
    case RtfWord::EnSpace:
        deliver("\u2002");
        break;
    case RtfWord::QuarterEmSpace:
        deliver("\u2005");
        break;
    case RtfWord::Bullet:
        deliver("\u2022");
        break;
    case RtfWord::LeftQuote:
        deliver("\u2018");
        break;
    case RtfWord::RightQuote:
        deliver("\u2019");
        break;
    case RtfWord::LeftDoubleQuote:
        deliver("\u201C");
        break;
    case RtfWord::RightDoubleQuote:
        deliver("\u201D");
        break;
    case RtfWord::ZeroWidthJoiner:
        deliver("\u200D");
        break;
    case RtfWord::ZeroWidthNonJoiner:
        deliver("\u200C");
        break;

    case RtfWord::FamilyModern:
        if (g.destination == Destination::FontTable)
            m_fonts.setModernFamily();
        break;
    case RtfWord::Charset:
        if (g.destination == Destination::FontTable)
            m_fonts.setCharset(parameter);
        break;
    case RtfWord::CodePage:
        if (g.destination == Destination::FontTable)
            m_fonts.setCodePage(parameter);
        break;

    case RtfWord::RowDefaults: {
        // A nested row's definition comes in \nesttableprops, after its cells.
        const int depth = g.paragraph.tableDepth();
        m_builder.tables().beginRowDefinition(
            g.destination == Destination::NestedTableProperties ? std::max(2, depth) : std::max(1, depth));
        break;
    }
    case RtfWord::CellBoundary:
        m_builder.tables().endCellDefinition(parameter);
        break;
    case RtfWord::MergeFirst:
        m_builder.tables().setMerge(RtfTables::Merge::First);
        break;
    case RtfWord::MergeContinue:
        m_builder.tables().setMerge(RtfTables::Merge::Continue);
        break;
    case RtfWord::VerticalMergeFirst:
        m_builder.tables().setMerge(RtfTables::Merge::VerticalFirst);
        break;
    case RtfWord::VerticalMergeContinue:
        m_builder.tables().setMerge(RtfTables::Merge::VerticalContinue);
        break;

    case RtfWord::ListId:
        if (g.destination == Destination::List)
            m_lists.setListId(parameter);
        else if (g.destination == Destination::ListOverride)
            m_lists.setOverrideListId(parameter);
        break;
    case RtfWord::LevelNumberFormat:
        if (g.destination == Destination::ListLevel)
            m_lists.setLevelNumberFormat(parameter);
        break;
    case RtfWord::LevelStart:
        if (g.destination == Destination::ListLevel)
            m_lists.setLevelStart(parameter);
        break;

    case RtfWord::NumberLevel:
        m_numbering.level = std::clamp(parameter, 1, 9) - 1;
        break;
    case RtfWord::NumberLevelBullet:
        m_numbering.level = 0;
        m_numbering.bullet = true;
        break;
    case RtfWord::NumberLevelBody:
        m_numbering.level = 0;
        break;
    case RtfWord::NumberDecimal:
        m_numbering.keyword = "decimal";
        break;
    case RtfWord::NumberUpperLetter:
        m_numbering.keyword = "upper-alpha";
        break;
    case RtfWord::NumberLowerLetter:
        m_numbering.keyword = "lower-alpha";
        break;
    case RtfWord::NumberUpperRoman:
        m_numbering.keyword = "upper-roman";
        break;
    case RtfWord::NumberLowerRoman:
        m_numbering.keyword = "lower-roman";
        break;
    case RtfWord::NumberStart:
        m_numbering.start = parameter;
        break;
    }
}

void Reader::symbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslashes join the byte buffer, so that they are decoded in line
        // with the text around them.
        appendBytes(std::string_view(&symbol, 1));
        break;
    case '~':
        deliver("\u00A0");
        break;
    case '_':
        deliver("\u2011");
        break;
    case '*':
        m_ignorable = true;
        break;
    case '\n':
    case '\r':
        // The tokenizer is expected to report a backslash before a line end as a control symbol.
        endParagraph(); // a backslash before a line end is \par; the Cocoa text system writes it so
        break;
    case '\t':
        deliver("\t");
        break;
    default: // \- optional hyphen, \: index subentry, \| formula character
        break;
    }
}

void Reader::text(std::string_view bytes)
{
    if (m_fallbackToSkip > 0) {
        const std::size_t skipped = std::min(m_fallbackToSkip, bytes.size());
        bytes.remove_prefix(skipped);
        m_fallbackToSkip -= skipped;
    }
    // Line ends in RTF are layout, not text; other control characters are noise (LibreOffice ends
    // its clipboard RTF with a NUL). Tabs are tabs: the Cocoa text system writes them as they are.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A control byte splits the text, and the byte is dropped; "ab\r\ncd" therefore appends
        // "ab", then "cd".
        if (byte < 0x20 && byte != '\t') {
            appendBytes(bytes.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    appendBytes(bytes.substr(begin));
}

void Reader::unicode(std::int32_t value)
{
    // For example, -4064 becomes 61472 (0xF020); values outside the 16-bit range become U+FFFD.
    if (value < 0)
        value += 65536; // RTF writes values past 32767 as negative 16-bit numbers
    if (value < 0 || value > 0xFFFF) {
        deliverScalar(U'\uFFFD');
        return;
    }
    const auto unit = static_cast<char16_t>(value);
    // A high surrogate waits for its low half. It survives the fallback "?" between them because
    // that "?" is skipped and never delivered.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (m_highSurrogate)
            deliverScalar(U'\uFFFD');
        m_highSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!m_highSurrogate) {
            deliverScalar(U'\uFFFD');
            return;
        }
        const char32_t scalar = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) +
                                (static_cast<char32_t>(unit) - 0xDC00);
        m_highSurrogate = 0;
        deliverScalar(scalar);
        return;
    }
    // Any other unit is delivered as is; deliver() first turns a high surrogate still waiting into
    // U+FFFD.
    deliverScalar(unit);
}

int Reader::currentCodePage() const
{
    const Group& g = m_stack.back();
    int codePage = 0;
    if (g.destination == Destination::FontTable) {
        codePage = m_fonts.entryCodePage();
    } else if (const RtfFont* font = m_fonts.find(g.character.font >= 0 ? g.character.font : m_defaultFont)) {
        codePage = font->codePage;
    }
    return codePage > 0 ? codePage : m_documentCodePage;
}

void Reader::appendBytes(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const int codePage = currentCodePage();
    // All buffered bytes share one code page, so a change of font that changes the code page
    // flushes what came before.
    if (!m_bytes.empty() && codePage != m_bytesCodePage)
        flushBytes();
    // Bytes from separate \'xx escapes and plain text land in one buffer, so a run of consecutive
    // bytes is decoded together.
    m_bytesCodePage = codePage;
    m_bytes.append(bytes);
}

void Reader::flushBytes()
{
    if (m_bytes.empty())
        return;
    // m_decoded is reused across flushes and cleared first, because the decoder appends to it.
    m_decoded.clear();
    m_decoder.decode(m_bytes, m_bytesCodePage, m_decoded);
    m_bytes.clear();
    deliver(m_decoded);
}

void Reader::deliverScalar(char32_t scalar)
{
    std::string utf8;
    text::appendUtf8(utf8, scalar);
    deliver(utf8);
}

void Reader::deliver(std::string_view utf8)
{
    if (m_highSurrogate) { // a lone high surrogate
        m_highSurrogate = 0;
        // The replacement for a high surrogate left without its low half is delivered ahead of the
        // text that interrupted it.
        deliver("\uFFFD");
    }
    Group& g = group();
    if (m_attachmentSignPending) { // the Cocoa text system's "¬" after an attachment is the attachment
        m_attachmentSignPending = false;
        // Only a "¬" at the very start of the first text after the attachment is dropped; any
        // other text just clears the pending flag.
        if (utf8.starts_with("\u00AC"))
            utf8.remove_prefix(std::string_view("\u00AC").size());
    }
    switch (g.destination) {
    case Destination::Text:
        if (!g.hidden)
            m_builder.appendText(utf8, g.character);
        break;
    case Destination::FontTable:
        m_fonts.appendName(utf8);
        break;
    case Destination::LevelText:
        m_lists.appendLevelText(utf8);
        break;
    case Destination::LevelMarker:
        m_lists.appendLevelMarker(utf8);
        break;
    case Destination::FieldInstruction:
        if (g.instructionField >= 0) {
            std::string& instruction = m_fields[static_cast<std::size_t>(g.instructionField)].instruction;
            // Instructions stop growing once they reach maxInstruction, though the last piece
            // appended can carry them past it.
            if (instruction.size() < maxInstruction)
                instruction.append(utf8);
        }
        break;
    case Destination::ListMarker:
        m_builder.appendMarkerText(utf8);
        break;
    case Destination::NumberTextBefore:
        if (m_numbering.before.size() < maxInstruction)
            m_numbering.before.append(utf8);
        break;
    case Destination::NumberTextAfter:
        if (m_numbering.after.size() < maxInstruction)
            m_numbering.after.append(utf8);
        break;
    default:
        break;
    }
}

void Reader::endParagraph()
{
    Group& g = group();
    // Paragraph ends inside other destinations, such as a font table or a field instruction, are
    // ignored.
    if (g.destination == Destination::Text)
        m_builder.endParagraph(g.paragraph, g.character);
}

int Reader::linkOfField(int field)
{
    Field& entry = m_fields[static_cast<std::size_t>(field)];
    // Parsed on first use and cached: -1 records a field that is not a hyperlink, so its
    // instruction is never parsed again.
    if (entry.link == -2) {
        const auto target = hyperlinkTarget(entry.instruction);
        entry.link = target ? m_builder.addLink(*target) : -1;
    }
    return entry.link;
}

void Reader::commitNumbering(RtfParagraphFormat& paragraph)
{
    RtfOldListFormat format;
    format.level = m_numbering.level;
    format.start = m_numbering.start;
    // A bullet's marker is the first code point of the trimmed text before; without one, it is a
    // disc. Otherwise, the keyword in braces sits between the text before and the text after.
    if (m_numbering.bullet) {
        const std::string_view before = text::trimSpaces(m_numbering.before);
        std::size_t offset = 0;
        format.markerFormat =
            before.empty() ? "{disc}" : bulletMarkerFormat(text::decodeUtf8(before, offset));
    } else {
        format.markerFormat = m_numbering.before + "{" + m_numbering.keyword + "}" + m_numbering.after;
    }
    paragraph.oldList = m_builder.addOldListFormat(std::move(format));
}

} // namespace

std::optional<AttributedString> readRtf(std::string_view rtf)
{
    // Whitespace before the opening brace is allowed; anything else must begin with "{\rtf", or
    // nullopt is returned. Reader is given the text from the brace onward, since read() discards
    // that first token.
    const std::size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || rtf.substr(start, 5) != "{\\rtf")
        return std::nullopt;
    return Reader(rtf.substr(start)).read();
}

} // namespace brimla::rich
