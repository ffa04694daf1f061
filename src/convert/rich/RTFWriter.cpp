/*
 * Turns an AttributedString into an RTF document. Writer::write first registers every run's font,
 * then builds the body paragraph by paragraph, and only then joins header, font table, list tables
 * and body. Character formatting is written as differences from a tracked CharacterState, which
 * groups save and restore so the tracked state follows what a reader sees. A paragraph whose style
 * has table blocks starts a table: writeTable gathers the consecutive paragraphs of the same
 * outermost table into rows and cells, and writeRow emits each row's definition and cells.
 */
#include "convert/rich/RTFWriter.h"

#include "convert/rich/RTFWriterLists.h"
#include "convert/rich/RTFWriterText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace brimla::rich {
namespace {

// Tables get the width of a page's text column (6.5 inches in twips), shared equally by the
// columns, none narrower than a quarter inch.
constexpr int tableWidth = 9360;
// 9360 / 3 gives 3120 twips for 3 columns; from 27 columns on, 9360 / columns falls below 360 and
// the table grows past 9360.
constexpr int minimumColumnWidth = 360;

// The character formatting in effect at a point of the document; -1 where it is not yet known.
struct CharacterState {
    // -1 never equals a real value, so the first run writes every setting it knows.
    int font = -1;
    int halfPoints = -1;
    int bold = -1;
    int italic = -1;
    int strike = -1;
};

// A list item's marker, "\t•\t" or "\t12.\t", at the start of its paragraph: the byte length, or 0.
std::size_t markerLength(std::string_view paragraph)
{
    constexpr std::size_t longestMarker = 32;
    // Example: "\t12.\tItem" has its second tab at 4, so the marker is 5 bytes; no second tab, or
    // one after byte 32, means no marker.
    if (!paragraph.starts_with('\t'))
        return 0;
    const std::size_t secondTab = paragraph.find('\t', 1);
    if (secondTab == std::string_view::npos || secondTab > longestMarker)
        return 0;
    return secondTab + 1;
}

bool isSerif(std::string_view family)
{
    // A family naming Serif counts unless it also names Sans; monospace fonts are decided by their
    // flag before this is asked.
    return family.find("Times") != std::string_view::npos ||
           family.find("Georgia") != std::string_view::npos ||
           (family.find("Serif") != std::string_view::npos && family.find("Sans") == std::string_view::npos);
}

class Writer final {
public:
    explicit Writer(const AttributedString& text) : m_text(text), m_lists(text) {}

    std::string write()
    {
        collectFonts();
        const std::vector<ParagraphRange> paragraphs = m_text.paragraphs();
        std::size_t index = 0;
        while (index < paragraphs.size()) {
            const auto style = styleOf(paragraphs[index]);
            // writeTable returns the index of the table's last paragraph, which the increment
            // below steps past.
            if (style && !style->textBlocks.empty())
                index = writeTable(paragraphs, index);
            else
                writeParagraph(paragraphs[index], style, "\\par");
            ++index;
        }

        // \deff0 makes font 0 the default: the first font registered, or the Times entry when none
        // was.
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
        appendFontTable(out);
        m_lists.append(out);
        out += m_body;
        out += "}\n";
        return out;
    }

private:
    std::shared_ptr<const ParagraphStyle> styleOf(const ParagraphRange& paragraph) const
    {
        return m_text.paragraphStyleAt(paragraph.begin);
    }

    void collectFonts()
    {
        for (const Run& run : m_text.runs()) {
            if (run.attributes.font)
                fontIndex(*run.attributes.font);
        }
    }

    int fontIndex(const Font& font)
    {
        const auto key = std::make_pair(font.family, font.monospace);
        // Indexes follow first use, keyed by family and monospace flag, so one family used both
        // ways gets two entries; m_fontOrder keeps the keys in index order for the table.
        const auto [it, inserted] = m_fonts.emplace(key, static_cast<int>(m_fonts.size()));
        if (inserted)
            m_fontOrder.push_back(key);
        return it->second;
    }

    void appendFontTable(std::string& out) const
    {
        out += "{\\fonttbl";
        // With no fonts used, one entry still gives \deff0 a font 0.
        if (m_fontOrder.empty())
            out += "{\\f0\\froman\\fcharset0 Times New Roman;}";
        for (std::size_t i = 0; i < m_fontOrder.size(); ++i) {
            const auto& [family, monospace] = m_fontOrder[i];
            const char* kind = monospace ? "\\fmodern" : isSerif(family) ? "\\froman" : "\\fnil";
            out += "{\\f" + std::to_string(i) + kind + "\\fcharset0 ";
            appendRTFText(out, family);
            out += ";}";
        }
        out += "}\n";
    }

    // Control words that bring the character formatting to what the attributes say.
    void applyCharacterState(const RunAttributes& attributes)
    {
        // Starting from the current state, a run without a font keeps the font, size, bold and
        // italic already set; only strike is always taken from the run.
        CharacterState wanted = m_state;
        if (attributes.font) {
            const Font& font = *attributes.font;
            wanted.font = fontIndex(font);
            // Sizes are in half points: 11.5 points gives \fs23.
            wanted.halfPoints = static_cast<int>(std::lround(font.pointSize * 2));
            wanted.bold = font.bold;
            wanted.italic = font.italic;
        }
        wanted.strike = attributes.strikethrough != 0;
        // For flags, 1 writes the bare word and 0 the word with 0, as \b and \b0; numbered fields
        // always carry their value; unchanged fields write nothing.
        const auto set = [&](int CharacterState::*field, const char* word, bool numbered) {
            if (m_state.*field == wanted.*field)
                return;
            m_body += word;
            if (numbered)
                m_body += std::to_string(wanted.*field);
            else if (wanted.*field == 0)
                m_body += "0";
            // The next text needs a space so it does not run into the word's letters or digits.
            m_needsDelimiter = true;
        };
        set(&CharacterState::font, "\\f", true);
        set(&CharacterState::halfPoints, "\\fs", true);
        set(&CharacterState::bold, "\\b", false);
        set(&CharacterState::italic, "\\i", false);
        set(&CharacterState::strike, "\\strike", false);
        m_state = wanted;
    }

    void appendText(std::string_view text)
    {
        if (text.empty())
            return;
        // Readers take that space as the word's delimiter; empty text returns before it, leaving
        // the flag set for the next text.
        if (m_needsDelimiter)
            m_body += ' ';
        m_needsDelimiter = false;
        appendRTFText(m_body, text);
    }

    void appendControl(std::string_view word)
    {
        m_body += word;
        m_needsDelimiter = true;
    }

    void openGroup()
    {
        m_body += '{';
        // RTF restores formatting at a group's end; saving the state here lets closeGroup do the
        // same, so later runs write only real changes.
        m_savedStates.push_back(m_state);
        m_needsDelimiter = false;
    }

    void closeGroup()
    {
        m_body += '}';
        // Each closeGroup pairs with an earlier openGroup, whose state it takes back.
        m_state = m_savedStates.back();
        m_savedStates.pop_back();
        m_needsDelimiter = false;
    }

    void openLink(const std::string& url)
    {
        // Writes {\field{\*\fldinst{HYPERLINK "url"}}{\fldrslt{ and leaves the last two groups
        // open for the link text; a"b is written as a%22b.
        openGroup();
        m_body += "\\field{\\*\\fldinst{HYPERLINK \"";
        // A double quote would end the field's argument; in a URL it is %22 anyway.
        std::string escaped;
        for (char c : url) {
            if (c == '"')
                escaped += "%22";
            else
                escaped += c;
        }
        appendRTFText(m_body, escaped);
        // The \fldrslt brace is written directly, not through openGroup, so it saves no state;
        // closeLink closes it with a bare brace between its two closeGroup calls.
        m_body += "\"}}{\\fldrslt";
        m_needsDelimiter = true;
        openGroup();
        // Runs compare their link with this to know where the field ends.
        m_openLink = url;
    }

    void closeLink()
    {
        if (!m_openLink)
            return;
        closeGroup(); // the result
        m_body += '}';
        closeGroup(); // the field
        m_openLink.reset();
    }

    // \pard and the paragraph's own properties.
    void writeParagraphProperties(const std::shared_ptr<const ParagraphStyle>& style, bool inTable)
    {
        // \pard clears the previous paragraph's properties, so each paragraph states all of its
        // own.
        appendControl("\\pard");
        if (inTable)
            appendControl("\\intbl");
        if (!style)
            return;
        // Points to twips: a 36-point indent gives \li720.
        if (style->headIndent > 0)
            appendControl("\\li" + std::to_string(std::lround(style->headIndent * 20)));
        // An override number of 0 means no list, so no list words are written.
        if (const int list = m_lists.overrideNumber(*style)) {
            // Nesting deeper than RTFListTableWriter::maxLevels uses its deepest level; \fi-360
            // hangs the first line a quarter inch left of the indent.
            const std::size_t level =
                std::min<std::size_t>(style->textLists.size(), RTFListTableWriter::maxLevels) - 1;
            appendControl("\\fi-360\\ls" + std::to_string(list) + "\\ilvl" + std::to_string(level));
        }
    }

    // One paragraph, ended by `ending` (\par, \cell, or nothing for a last paragraph without a
    // separator).
    void writeParagraph(const ParagraphRange& paragraph, const std::shared_ptr<const ParagraphStyle>& style,
                        std::string_view ending, bool inTable = false)
    {
        writeParagraphProperties(style, inTable);
        std::size_t begin = paragraph.begin;
        const std::string_view text(m_text.string());
        if (style && !style->textLists.empty()) {
            // The marker goes in a \listtext group: readers that number lists themselves skip it,
            // the others show it.
            if (const std::size_t length = markerLength(text.substr(begin, paragraph.end - begin))) {
                // The formatting is set before the group, where readers take the marker's from.
                applyCharacterState(m_text.runs(begin, begin + length).front().attributes);
                openGroup();
                appendControl("\\listtext");
                appendText(text.substr(begin, length));
                closeGroup();
                begin += length;
            }
        }
        for (const Run& run : m_text.runs(begin, paragraph.end)) {
            // The field closes and reopens only where the link changes, so consecutive runs with
            // one link share a field.
            if (run.attributes.link != m_openLink) {
                closeLink();
                if (run.attributes.link) {
                    // Set outside the field, so that the text after it needs no formatting again.
                    applyCharacterState(run.attributes);
                    openLink(*run.attributes.link);
                }
            }
            applyCharacterState(run.attributes);
            appendText(text.substr(run.begin, run.end - run.begin));
        }
        closeLink();
        // The separator's formatting is set before the ending word, so the paragraph mark carries
        // the formatting of the separator characters.
        if (paragraph.nextBegin > paragraph.end) {
            const std::vector<Run> separator = m_text.runs(paragraph.end, paragraph.nextBegin);
            if (!separator.empty())
                applyCharacterState(separator.front().attributes);
            appendControl(ending);
        } else if (ending == "\\cell") {
            appendControl(ending); // a cell must be ended even when the text is
        }
        // The line break only spaces the output; the delimiter flag is reset after it.
        m_body += '\n';
        m_needsDelimiter = false;
    }

    struct CellSlot {
        int column = 0;
        int columnSpan = 1;
        bool continuesAbove = false; // covered by a row span from an earlier row
        bool startsRowSpan = false;
        std::vector<std::size_t> paragraphs; // indexes
    };

    // Writes the table that starts at paragraph `first`; returns the index of its last paragraph.
    std::size_t writeTable(const std::vector<ParagraphRange>& paragraphs, std::size_t first)
    {
        // Only a paragraph's first, outermost block is read; blocks of nested tables are not.
        const auto outerBlock = [&](std::size_t index) -> const TableCellBlock* {
            const auto style = styleOf(paragraphs[index]);
            return style && !style->textBlocks.empty() ? &style->textBlocks.front() : nullptr;
        };
        // The caller passes a paragraph with table blocks, so this block exists; the table reaches
        // over every following paragraph sharing it.
        const TextTable* table = outerBlock(first)->table.get();
        std::size_t last = first;
        while (last + 1 < paragraphs.size()) {
            const TableCellBlock* next = outerBlock(last + 1);
            if (!next || next->table.get() != table)
                break;
            ++last;
        }

        int columns = table ? table->numberOfColumns : 0;
        for (std::size_t i = first; i <= last; ++i) {
            const TableCellBlock* block = outerBlock(i);
            // Columns cover the table's own count and every block's end: a block at column 2
            // spanning 2 needs 4.
            columns = std::max(columns, block->startingColumn + std::max(block->columnSpan, 1));
        }
        // Example: 3 columns get 3120 twips each.
        const int columnWidth = std::max(tableWidth / std::max(columns, 1), minimumColumnWidth);

        // Kept across rows: an entry lives until the row after the last one it covers.
        std::map<int, std::pair<int, int>> rowSpans; // column -> (last row covered, column span)
        std::size_t index = first;
        while (index <= last) {
            // A row is the run of consecutive paragraphs with one starting row; consecutive
            // paragraphs with one starting column form one cell.
            const int row = outerBlock(index)->startingRow;
            std::vector<CellSlot> slots;
            for (; index <= last && outerBlock(index)->startingRow == row; ++index) {
                const TableCellBlock* block = outerBlock(index);
                if (slots.empty() || slots.back().column != block->startingColumn) {
                    slots.push_back(CellSlot{block->startingColumn,
                                             std::max(block->columnSpan, 1),
                                             false,
                                             block->rowSpan > 1,
                                             {}});
                    if (block->rowSpan > 1)
                        rowSpans[block->startingColumn] = {row + block->rowSpan - 1, slots.back().columnSpan};
                }
                slots.back().paragraphs.push_back(index);
            }
            // Columns a row span from above still covers get an empty cell merged into it.
            std::erase_if(rowSpans, [&](const auto& entry) { return entry.second.first < row; });
            std::set<int> occupied;
            for (const CellSlot& slot : slots)
                occupied.insert(slot.column);
            for (const auto& [column, span] : rowSpans) {
                if (!occupied.contains(column))
                    slots.push_back(CellSlot{column, span.second, true, false, {}});
            }
            // Stable, so slots keep their order when columns tie.
            std::stable_sort(slots.begin(), slots.end(),
                             [](const CellSlot& a, const CellSlot& b) { return a.column < b.column; });
            writeRow(paragraphs, slots, columnWidth);
        }
        return last;
    }

    void writeRow(const std::vector<ParagraphRange>& paragraphs, const std::vector<CellSlot>& slots,
                  int columnWidth)
    {
        // \trgaph108 gives half the space between cells, 108 twips, and \trleft0 puts the row at
        // the left margin.
        appendControl("\\trowd\\trgaph108\\trleft0");
        for (const CellSlot& slot : slots) {
            // A cell spanning columns is merged from one cell per column, so that every column keeps
            // a cell of its own.
            for (int part = 0; part < slot.columnSpan; ++part) {
                // Every part of the slot carries the vertical flag, so the whole block of cells
                // merges down.
                if (slot.continuesAbove)
                    appendControl("\\clvmrg");
                else if (slot.startsRowSpan)
                    appendControl("\\clvmgf");
                if (slot.columnSpan > 1)
                    appendControl(part == 0 ? "\\clmgf" : "\\clmrg");
                // Edges are cumulative: a slot at column 1 spanning 2 with 3120-twip columns
                // writes \cellx6240 and \cellx9360.
                appendControl("\\cellx" + std::to_string((slot.column + part + 1) * columnWidth));
            }
        }
        m_body += '\n';
        m_needsDelimiter = false;
        for (const CellSlot& slot : slots) {
            for (std::size_t i = 0; i < slot.paragraphs.size(); ++i) {
                const std::size_t index = slot.paragraphs[i];
                const bool lastInCell = i + 1 == slot.paragraphs.size();
                writeParagraph(paragraphs[index], styleOf(paragraphs[index]), lastInCell ? "\\cell" : "\\par",
                               true);
            }
            // A slot with no paragraphs, such as a row span's continuation, still needs one \cell
            // for its first \cellx.
            if (slot.paragraphs.empty()) {
                appendControl("\\pard\\intbl\\cell");
                m_body += '\n';
            }
            // Each further \cellx of a horizontal merge gets its own empty \cell, so the counts of
            // \cellx and \cell match.
            for (int part = 1; part < slot.columnSpan; ++part) {
                appendControl("\\pard\\intbl\\cell");
                m_body += '\n';
            }
            m_needsDelimiter = false;
        }
        appendControl("\\row");
        m_body += '\n';
        m_needsDelimiter = false;
    }

    const AttributedString& m_text;
    RTFListTableWriter m_lists;
    // Font key to index; m_fontOrder holds the same keys by index.
    std::map<std::pair<std::string, bool>, int> m_fonts;
    std::vector<std::pair<std::string, bool>> m_fontOrder;
    std::string m_body;
    CharacterState m_state;
    // One saved state per open group, taken back by closeGroup.
    std::vector<CharacterState> m_savedStates;
    // The link of the open field, if any.
    std::optional<std::string> m_openLink;
    // Set after a control word, cleared once text or a brace follows.
    bool m_needsDelimiter = false;
};

} // namespace

std::string writeRTF(const AttributedString& text)
{
    // A Writer holds the state of one document, so each call uses a fresh one.
    return Writer(text).write();
}

} // namespace brimla::rich
