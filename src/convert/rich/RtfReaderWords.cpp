/*
 * Routes each control word to a handler chosen by its concern from the word table. Each handler
 * changes the innermost group's state, one of the shared tables (fonts, lists, paragraph
 * numbering, fields) or the document builder. Reader::word runs two checks first, in this order: a
 * pending \* clears and may skip the group, and while groups are open beyond the depth limit only
 * words that produce text get through. Many words only count in the right destination, so the
 * order in which destination words arrive matters.
 */
#include "convert/rich/RtfReaderDetail.h"
#include "convert/rich/RtfTables.h"

#include <algorithm>

namespace brimla::rich::rtf_reader_detail {
namespace {

constexpr int maxUnicodeSkip = 64;
constexpr int maxHalfPoints = 3276; // 1638 points, Word's largest size
constexpr int maxIndent = 31680;    // 22 inches in twips

// A toggle with no parameter, or any nonzero one, turns on: \b and \b2 give true, \b0 gives false.
bool isOn(const RtfToken& token)
{
    return !token.hasParameter || token.parameter != 0;
}

// Words that put characters into the text or end paragraphs, cells and rows: the only ones still
// obeyed in groups nested too deep.
bool producesText(const RtfControlWord& word)
{
    // Unicode, cell and row words go to other handlers, so they are listed by name; every other
    // word qualifies only through the Text concern.
    switch (word.word) {
    case RtfWord::Unicode:
    case RtfWord::Cell:
    case RtfWord::NestedCell:
    case RtfWord::Row:
    case RtfWord::NestedRow:
        return true;
    default:
        return word.concern == RtfConcern::Text;
    }
}

// Words whose group content must not leak into the text, so they skip their group when they are
// not acted on.
bool isDestination(RtfWord word)
{
    return isReadDestination(word) || word == RtfWord::Skipped || word == RtfWord::Picture ||
           word == RtfWord::Object || word == RtfWord::CocoaAttachment;
}

} // namespace

void Reader::word(const RtfToken& token)
{
    const RtfControlWord& word = lookupRtfWord(token.text);
    // The flag from \* covers only the next word, so it is cleared first; a destination this
    // reader does not read is skipped along with its whole group.
    if (m_ignorable) {
        m_ignorable = false;
        if (!isReadDestination(word.word)) {
            skipGroup();
            return;
        }
    }
    // In groups past the depth limit, words that only change state are dropped, but a destination
    // word still skips its group so that its content is not read as text.
    if (m_overflow > 0 && !producesText(word)) {
        if (isDestination(word.word))
            skipGroup();
        return;
    }
    switch (word.concern) {
    // Unknown words do nothing.
    case RtfConcern::None:
        break;
    case RtfConcern::Document:
        documentWord(word.word, token.parameter);
        break;
    case RtfConcern::Text:
        textWord(word);
        break;
    case RtfConcern::Destination:
        destinationWord(word.word);
        break;
    case RtfConcern::CharacterFormat:
        characterFormatWord(word.word, token);
        break;
    case RtfConcern::ParagraphFormat:
        paragraphFormatWord(word.word, token.parameter);
        break;
    case RtfConcern::FontTable:
        fontTableWord(word.word, token.parameter);
        break;
    case RtfConcern::Table:
        tableWord(word.word, token.parameter);
        break;
    case RtfConcern::List:
        listWord(word.word, token.parameter);
        break;
    case RtfConcern::Numbering:
        numberingWord(word.word, token.parameter);
        break;
    }
}

void Reader::documentWord(RtfWord word, std::int32_t parameter)
{
    switch (word) {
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
        // \ansicpg0 or a negative value keeps the code page set so far.
        if (parameter > 0)
            m_documentCodePage = parameter;
        break;
    case RtfWord::DefaultFont:
        // A negative default font number is read as font 0, and the builder is told of it.
        m_defaultFont = std::max(0, parameter);
        m_builder.setDefaultFont(m_defaultFont);
        break;
    case RtfWord::UnicodeSkip:
        group().unicodeSkip = std::clamp(parameter, 0, maxUnicodeSkip);
        break;
    case RtfWord::Unicode:
        unicode(parameter);
        m_fallbackToSkip = static_cast<std::size_t>(group().unicodeSkip);
        break;
    default:
        break;
    }
}

void Reader::textWord(const RtfControlWord& word)
{
    const Group& g = group();
    switch (word.word) {
    case RtfWord::Paragraph:
        endParagraph();
        break;
    case RtfWord::Section:
    case RtfWord::Page:
        // Section and page breaks end a paragraph only in body text; in any other destination they
        // are ignored.
        if (g.destination == Destination::Text)
            m_builder.breakParagraph(g.paragraph, g.character);
        break;
    case RtfWord::Character:
        // A character word delivers the text stored with it in the word table, routed by the
        // current destination.
        deliver(word.text);
        break;
    default:
        break;
    }
}

void Reader::destinationWord(RtfWord word)
{
    Group& g = group();
    switch (word) {
    case RtfWord::Field:
        // Each field gets a record whose index the group keeps. The current destination is saved
        // so the field's result goes where the field itself appeared.
        m_fields.emplace_back();
        g.field = static_cast<int>(m_fields.size()) - 1;
        g.fieldResultDestination = g.destination;
        g.destination = Destination::Field;
        break;
    case RtfWord::FieldInstruction:
        // An instruction outside any field is discarded; instructionField ties the instruction
        // text to its field.
        g.destination = g.field >= 0 ? Destination::FieldInstruction : Destination::Discard;
        g.instructionField = g.field;
        break;
    case RtfWord::FieldResult:
        // The result is read into the saved destination; if the field is a link, its link index
        // goes on the result's characters.
        if (g.field >= 0) {
            g.destination = g.fieldResultDestination;
            if (const int link = linkOfField(g.field); link >= 0)
                g.character.link = link;
        }
        break;
    case RtfWord::ShapePicture:
        break; // its picture is the picture; \nonshppict repeats it for older readers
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
        // Visible body text gets one U+FFFC for the embedded item, and its content is then
        // skipped. The pending flag is set only for a Cocoa attachment; pictures and objects clear
        // it.
        if (g.destination == Destination::Text && !g.hidden)
            m_builder.appendText("\uFFFC", g.character);
        m_attachmentSignPending = word == RtfWord::CocoaAttachment;
        skipGroup();
        break;
    default:
        break;
    }
}

void Reader::characterFormatWord(RtfWord word, const RtfToken& token)
{
    Group& g = group();
    switch (word) {
    case RtfWord::Plain: {
        // \plain resets the character format and hidden text but keeps the link, which comes from
        // an enclosing field result; the paragraph format is untouched.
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
        // Single and double strikethrough both set the one strike flag.
        g.character.strike = isOn(token);
        break;
    case RtfWord::Hidden:
        g.hidden = isOn(token);
        break;
    case RtfWord::Font:
        // Inside the font table, \fN starts entry N and records the stack depth at which the entry
        // began. Elsewhere, a bare \f is ignored and a negative number becomes font 0.
        if (g.destination == Destination::FontTable) {
            m_fonts.beginEntry(token.parameter);
            m_fontEntryDepth = m_stack.size();
        } else if (token.hasParameter) {
            g.character.font = std::max(0, token.parameter);
        }
        break;
    case RtfWord::FontSize:
        // A missing or nonpositive size gives 24 half points: \fs0 gives 24 and \fs5000 gives
        // 3276.
        g.character.halfPoints =
            token.hasParameter && token.parameter > 0 ? std::min(token.parameter, maxHalfPoints) : 24;
        break;
    default:
        break;
    }
}

void Reader::paragraphFormatWord(RtfWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RtfWord::ParagraphDefaults:
        // \pard resets only the current group's paragraph format.
        g.paragraph = RtfParagraphFormat{};
        break;
    case RtfWord::LeftIndent:
        // \li is kept within 22 inches either side: \li-40000 becomes -31680.
        g.paragraph.leftIndent = std::clamp(parameter, -maxIndent, maxIndent);
        break;
    default:
        break;
    }
}

void Reader::fontTableWord(RtfWord word, std::int32_t parameter)
{
    Group& g = group();
    // \fonttbl only sets the destination; the other font words count only inside it and apply to
    // the entry being read.
    if (word == RtfWord::FontTable) {
        g.destination = Destination::FontTable;
        return;
    }
    if (g.destination != Destination::FontTable)
        return;
    switch (word) {
    case RtfWord::FamilyModern:
        m_fonts.setModernFamily();
        break;
    case RtfWord::Charset:
        m_fonts.setCharset(parameter);
        break;
    case RtfWord::CodePage:
        m_fonts.setCodePage(parameter);
        break;
    default:
        break;
    }
}

void Reader::tableWord(RtfWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RtfWord::InTable:
        g.paragraph.inTable = true;
        break;
    case RtfWord::TableNesting:
        // The nesting level from \itap is kept between 0 and the deepest table the tables support.
        g.paragraph.nesting = std::clamp(parameter, 0, RtfTables::maxDepth);
        break;
    case RtfWord::Cell:
    case RtfWord::NestedCell:
        // Cells end only in body text; the nested flag tells the builder which marker was used.
        if (g.destination == Destination::Text)
            m_builder.endCell(g.paragraph, g.character, word == RtfWord::NestedCell);
        break;
    case RtfWord::Row:
    case RtfWord::NestedRow:
        // Rows also end inside \nesttableprops, where a nested row's \nestrow appears.
        if (g.destination == Destination::Text || g.destination == Destination::NestedTableProperties)
            m_builder.endRow(g.paragraph, g.character, word == RtfWord::NestedRow);
        break;
    case RtfWord::NestedTableProperties:
        g.destination = Destination::NestedTableProperties;
        break;
    case RtfWord::RowDefaults: {
        // A nested row's definition comes in \nesttableprops, after its cells.
        const int depth = g.paragraph.tableDepth();
        // The depth is at least 1, and at least 2 inside \nesttableprops: a \trowd read while
        // tableDepth() gives 0 starts a depth-1 row.
        m_builder.tables().beginRowDefinition(
            g.destination == Destination::NestedTableProperties ? std::max(2, depth) : std::max(1, depth));
        break;
    }
    case RtfWord::CellBoundary:
        // \cellxN closes the cell being defined at right boundary N.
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
    default:
        break;
    }
}

void Reader::listWord(RtfWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RtfWord::ListTable:
        g.destination = Destination::ListTable;
        break;
    case RtfWord::List:
        m_lists.beginList();
        g.destination = Destination::List;
        break;
    case RtfWord::ListLevel:
        // A level outside a \list group is skipped with its content.
        if (g.destination != Destination::List) {
            skipGroup();
            break;
        }
        m_lists.beginLevel();
        g.destination = Destination::ListLevel;
        break;
    case RtfWord::LevelText:
    case RtfWord::LevelMarker:
        // Level text and level numbers count only inside a list level; anywhere else their group
        // is skipped.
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
    case RtfWord::ListText:
    case RtfWord::NumberText:
        // In body text the marker of a list or numbered paragraph starts in the builder with the
        // current character format; anywhere else it is discarded.
        if (g.destination == Destination::Text) {
            m_builder.beginMarker(g.character);
            g.destination = Destination::ListMarker;
        } else {
            g.destination = Destination::Discard;
        }
        break;
    case RtfWord::ListNumber:
        // \ls names the override being read inside \listoverride; anywhere else it is the
        // paragraph's list, with negative values read as 0.
        if (g.destination == Destination::ListOverride)
            m_lists.setOverrideNumber(parameter);
        else
            g.paragraph.listNumber = std::max(0, parameter);
        break;
    case RtfWord::ListLevelNumber:
        // The level is kept between 0 and 8.
        g.paragraph.listLevel = std::clamp(parameter, 0, 8);
        break;
    case RtfWord::ListId:
        // \listid belongs to the list or to the override being read; anywhere else it is ignored.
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
    default:
        break;
    }
}

void Reader::numberingWord(RtfWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RtfWord::Numbering:
        // The group records that it began the numbering, so that its close knows a \pn was read in
        // it.
        m_numbering.begin();
        g.destination = Destination::Numbering;
        g.startedNumbering = true;
        break;
    case RtfWord::NumberTextAfter:
    case RtfWord::NumberTextBefore:
        // Text before or after the number counts only inside \pn; anywhere else its group is
        // skipped.
        if (g.destination != Destination::Numbering) {
            skipGroup();
            break;
        }
        g.destination =
            word == RtfWord::NumberTextAfter ? Destination::NumberTextAfter : Destination::NumberTextBefore;
        break;
    default:
        // Every other numbering word goes to the numbering state with its parameter, whatever the
        // destination.
        m_numbering.applyWord(word, parameter);
        break;
    }
}

} // namespace brimla::rich::rtf_reader_detail
