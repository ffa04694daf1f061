/*
 * Acts on control words. word looks the token up, deals with \* and with groups nested too deep,
 * then hands the word to one function per concern. These functions change the current group's
 * character or paragraph format or its destination, feed the font table, the list table and the
 * old-style numbering, or tell the builder of paragraph, cell and row ends. Because a destination
 * is set in the group where its word appears, it lasts until that group closes. Numeric parameters
 * are clamped to a range before they are stored.
 */
#include "convert/rich/RTFReaderDetail.h"
#include "convert/rich/RTFTables.h"

#include <algorithm>

namespace brimla::rich::rtf_reader_detail {
namespace {

constexpr int maxUnicodeSkip = 64;
constexpr int maxHalfPoints = 3276; // 1638 points, Word's largest size
constexpr int maxIndent = 31680;    // 22 inches in twips

// \b and \b1 switch a style on, and \b0 switches it off.
bool isOn(const RTFToken& token)
{
    return !token.hasParameter || token.parameter != 0;
}

// Words that put characters into the text or end paragraphs, cells and rows: the only ones still
// obeyed in groups nested too deep.
bool producesText(const RTFControlWord& word)
{
    switch (word.word) {
    case RTFWord::unicode:
    case RTFWord::cell:
    case RTFWord::nestedCell:
    case RTFWord::row:
    case RTFWord::nestedRow:
        return true;
    default:
        return word.concern == RTFConcern::text;
    }
}

// These words open groups whose content must not reach the text, so in groups nested too deep they
// are skipped whole.
bool isDestination(RTFWord word)
{
    return isReadDestination(word) || word == RTFWord::skipped || word == RTFWord::picture ||
           word == RTFWord::object || word == RTFWord::cocoaAttachment;
}

} // namespace

void Reader::word(const RTFToken& token)
{
    const RTFControlWord& word = lookupRTFWord(token.text);
    // \* before a destination this reader does not read skips that whole group; a destination it
    // reads carries on as usual.
    if (m_ignorable) {
        m_ignorable = false;
        if (!isReadDestination(word.word)) {
            skipGroup();
            return;
        }
    }
    // Past the depth limit only words that produce text still count; all other words are ignored.
    if (m_overflow > 0 && !producesText(word)) {
        if (isDestination(word.word))
            skipGroup();
        return;
    }
    switch (word.concern) {
    case RTFConcern::none:
        break;
    case RTFConcern::document:
        documentWord(word.word, token.parameter);
        break;
    case RTFConcern::text:
        textWord(word);
        break;
    case RTFConcern::destination:
        destinationWord(word.word);
        break;
    case RTFConcern::characterFormat:
        characterFormatWord(word.word, token);
        break;
    case RTFConcern::paragraphFormat:
        paragraphFormatWord(word.word, token.parameter);
        break;
    case RTFConcern::fontTable:
        fontTableWord(word.word, token.parameter);
        break;
    case RTFConcern::table:
        tableWord(word.word, token.parameter);
        break;
    case RTFConcern::list:
        listWord(word.word, token.parameter);
        break;
    case RTFConcern::numbering:
        numberingWord(word.word, token.parameter);
        break;
    }
}

void Reader::documentWord(RTFWord word, std::int32_t parameter)
{
    switch (word) {
    case RTFWord::ansi:
        m_documentCodePage = defaultCodePage;
        break;
    case RTFWord::mac:
        m_documentCodePage = 10000;
        break;
    case RTFWord::pc:
        m_documentCodePage = 437;
        break;
    case RTFWord::pca:
        m_documentCodePage = 850;
        break;
    case RTFWord::ansiCodePage:
        // \ansicpg0 or a negative value leaves the code page already chosen.
        if (parameter > 0)
            m_documentCodePage = parameter;
        break;
    case RTFWord::defaultFont:
        m_defaultFont = std::max(0, parameter);
        m_builder.setDefaultFont(m_defaultFont);
        break;
    case RTFWord::unicodeSkip:
        group().unicodeSkip = std::clamp(parameter, 0, maxUnicodeSkip);
        break;
    case RTFWord::unicode:
        unicode(parameter);
        m_fallbackToSkip = static_cast<std::size_t>(group().unicodeSkip);
        break;
    default:
        break;
    }
}

void Reader::textWord(const RTFControlWord& word)
{
    const Group& g = group();
    switch (word.word) {
    case RTFWord::paragraph:
        endParagraph();
        break;
    case RTFWord::section:
    case RTFWord::page:
        // \sect and \page break the paragraph only in body text.
        if (g.destination == Destination::text)
            m_builder.breakParagraph(g.paragraph, g.character);
        break;
    case RTFWord::character:
        // Words of the text concern that are not handled above carry their characters in word.text
        // and are delivered like any other text.
        deliver(word.text);
        break;
    default:
        break;
    }
}

void Reader::destinationWord(RTFWord word)
{
    Group& g = group();
    switch (word) {
    case RTFWord::field:
        m_fields.emplace_back();
        g.field = static_cast<int>(m_fields.size()) - 1;
        // The destination in force before \field is kept, so the field's result goes back to it.
        g.fieldResultDestination = g.destination;
        g.destination = Destination::field;
        break;
    case RTFWord::fieldInstruction:
        // \fldinst outside a \field group is discarded.
        g.destination = g.field >= 0 ? Destination::fieldInstruction : Destination::discard;
        g.instructionField = g.field;
        break;
    case RTFWord::fieldResult:
        if (g.field >= 0) {
            // The instruction comes before the result, so the link is known here; a result that is
            // a hyperlink marks all its runs with that link.
            g.destination = g.fieldResultDestination;
            if (const int link = linkOfField(g.field); link >= 0)
                g.character.link = link;
        }
        break;
    case RTFWord::shapePicture:
        // Nothing happens, so the group's content is read on, and its \pict then yields the object
        // character.
        break; // its picture is the picture; \nonshppict repeats it for older readers
    case RTFWord::unicodePair:
        g.unicodePairDestination = g.destination;
        g.inUnicodePair = true;
        g.destination = Destination::discard;
        break;
    case RTFWord::unicodeDestination:
        if (g.inUnicodePair)
            g.destination = g.unicodePairDestination;
        break;
    case RTFWord::skipped:
        skipGroup();
        break;
    case RTFWord::picture:
    case RTFWord::object:
    case RTFWord::cocoaAttachment:
        // A picture or object becomes one U+FFFC and its content is skipped; after a Cocoa
        // attachment, a following "¬" is dropped.
        if (g.destination == Destination::text && !g.hidden)
            m_builder.appendText("\uFFFC", g.character);
        m_attachmentSignPending = word == RTFWord::cocoaAttachment;
        skipGroup();
        break;
    default:
        break;
    }
}

void Reader::characterFormatWord(RTFWord word, const RTFToken& token)
{
    Group& g = group();
    switch (word) {
    case RTFWord::plain: {
        // \plain keeps the field's link, so plain text in a hyperlink's result stays linked;
        // hidden text is switched off too.
        const int link = g.character.link;
        g.character = RTFCharacterFormat{};
        g.character.link = link;
        g.hidden = false;
        break;
    }
    case RTFWord::bold:
        g.character.bold = isOn(token);
        break;
    case RTFWord::italic:
        g.character.italic = isOn(token);
        break;
    case RTFWord::strike:
    case RTFWord::doubleStrike:
        g.character.strike = isOn(token);
        break;
    case RTFWord::hidden:
        g.hidden = isOn(token);
        break;
    case RTFWord::font:
        if (g.destination == Destination::fontTable) {
            // In the font table \fN starts an entry; closeGroup ends it when the group at this
            // depth closes.
            m_fonts.beginEntry(token.parameter);
            m_fontEntryDepth = m_stack.size();
        } else if (token.hasParameter) {
            // Outside the font table, \f without a number leaves the font as it is.
            g.character.font = std::max(0, token.parameter);
        }
        break;
    case RTFWord::fontSize:
        g.character.halfPoints =
            token.hasParameter && token.parameter > 0 ? std::min(token.parameter, maxHalfPoints) : 24;
        break;
    default:
        break;
    }
}

void Reader::paragraphFormatWord(RTFWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RTFWord::paragraphDefaults:
        g.paragraph = RTFParagraphFormat{};
        break;
    case RTFWord::leftIndent:
        g.paragraph.leftIndent = std::clamp(parameter, -maxIndent, maxIndent);
        break;
    default:
        break;
    }
}

void Reader::fontTableWord(RTFWord word, std::int32_t parameter)
{
    Group& g = group();
    // \fonttbl turns the group into the font table, and the other font words count only inside it.
    if (word == RTFWord::fontTable) {
        g.destination = Destination::fontTable;
        return;
    }
    if (g.destination != Destination::fontTable)
        return;
    switch (word) {
    case RTFWord::familyModern:
        m_fonts.setModernFamily();
        break;
    case RTFWord::charset:
        m_fonts.setCharset(parameter);
        break;
    case RTFWord::codePage:
        m_fonts.setCodePage(parameter);
        break;
    default:
        break;
    }
}

void Reader::tableWord(RTFWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RTFWord::inTable:
        g.paragraph.inTable = true;
        break;
    case RTFWord::tableNesting:
        g.paragraph.nesting = std::clamp(parameter, 0, RTFTables::maxDepth);
        break;
    case RTFWord::cell:
    case RTFWord::nestedCell:
        if (g.destination == Destination::text)
            m_builder.endCell(g.paragraph, g.character, word == RTFWord::nestedCell);
        break;
    case RTFWord::row:
    case RTFWord::nestedRow:
        // A nested row's \nestrow may come inside \nesttableprops and still ends the row.
        if (g.destination == Destination::text || g.destination == Destination::nestedTableProperties)
            m_builder.endRow(g.paragraph, g.character, word == RTFWord::nestedRow);
        break;
    case RTFWord::nestedTableProperties:
        g.destination = Destination::nestedTableProperties;
        break;
    case RTFWord::rowDefaults: {
        // A nested row's definition comes in \nesttableprops, after its cells.
        const int depth = g.paragraph.tableDepth();
        m_builder.tables().beginRowDefinition(
            g.destination == Destination::nestedTableProperties ? std::max(2, depth) : std::max(1, depth));
        break;
    }
    case RTFWord::cellBoundary:
        m_builder.tables().endCellDefinition(parameter);
        break;
    case RTFWord::mergeFirst:
        m_builder.tables().setMerge(RTFTables::Merge::first);
        break;
    case RTFWord::mergeContinue:
        m_builder.tables().setMerge(RTFTables::Merge::continued);
        break;
    case RTFWord::verticalMergeFirst:
        m_builder.tables().setMerge(RTFTables::Merge::verticalFirst);
        break;
    case RTFWord::verticalMergeContinue:
        m_builder.tables().setMerge(RTFTables::Merge::verticalContinued);
        break;
    default:
        break;
    }
}

void Reader::listWord(RTFWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    case RTFWord::listTable:
        g.destination = Destination::listTable;
        break;
    case RTFWord::list:
        m_lists.beginList();
        g.destination = Destination::list;
        break;
    case RTFWord::listLevel:
        // \listlevel outside a \list group is skipped with its content, and so are \leveltext and
        // \levelmarker outside a level.
        if (g.destination != Destination::list) {
            skipGroup();
            break;
        }
        m_lists.beginLevel();
        g.destination = Destination::listLevel;
        break;
    case RTFWord::levelText:
    case RTFWord::levelMarker:
        if (g.destination != Destination::listLevel) {
            skipGroup();
            break;
        }
        g.destination = word == RTFWord::levelText ? Destination::levelText : Destination::levelMarker;
        break;
    case RTFWord::listOverrideTable:
        g.destination = Destination::listOverrideTable;
        break;
    case RTFWord::listOverride:
        m_lists.beginOverride();
        g.destination = Destination::listOverride;
        break;
    case RTFWord::listText:
    case RTFWord::numberText:
        // \listtext and \pntext carry a marker already written out: in body text it goes to the
        // builder, elsewhere it is discarded.
        if (g.destination == Destination::text) {
            m_builder.beginMarker(g.character);
            g.destination = Destination::listMarker;
        } else {
            g.destination = Destination::discard;
        }
        break;
    case RTFWord::listNumber:
        // \lsN defines the override number inside \listoverride; anywhere else it picks the
        // paragraph's list, with negative values read as 0.
        if (g.destination == Destination::listOverride)
            m_lists.setOverrideNumber(parameter);
        else
            g.paragraph.listNumber = std::max(0, parameter);
        break;
    case RTFWord::listLevelNumber:
        // \ilvl is clamped to the nine levels, 0 to 8.
        g.paragraph.listLevel = std::clamp(parameter, 0, 8);
        break;
    case RTFWord::listID:
        if (g.destination == Destination::list)
            m_lists.setListID(parameter);
        else if (g.destination == Destination::listOverride)
            m_lists.setOverrideListID(parameter);
        break;
    case RTFWord::levelNumberFormat:
        if (g.destination == Destination::listLevel)
            m_lists.setLevelNumberFormat(parameter);
        break;
    case RTFWord::levelStart:
        if (g.destination == Destination::listLevel)
            m_lists.setLevelStart(parameter);
        break;
    default:
        break;
    }
}

void Reader::numberingWord(RTFWord word, std::int32_t parameter)
{
    Group& g = group();
    switch (word) {
    // \pn starts afresh, and startedNumbering makes this group's end commit the format to its
    // enclosing group.
    case RTFWord::numbering:
        m_numbering.begin();
        g.destination = Destination::numbering;
        g.startedNumbering = true;
        break;
    case RTFWord::numberTextAfter:
    case RTFWord::numberTextBefore:
        if (g.destination != Destination::numbering) {
            skipGroup();
            break;
        }
        g.destination =
            word == RTFWord::numberTextAfter ? Destination::numberTextAfter : Destination::numberTextBefore;
        break;
    default:
        // Every other numbering word goes to applyWord, which ignores the words it does not
        // handle.
        m_numbering.applyWord(word, parameter);
        break;
    }
}

} // namespace brimla::rich::rtf_reader_detail
