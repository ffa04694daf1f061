#pragma once

// Rich text as a word processor's text system holds it: the plain string, and runs over it that
// carry a font, a link and strike-through, plus a paragraph style per paragraph with its text
// lists (nesting = the list path) and text blocks (table cells). The RTF reader and the HTML
// importer produce it; the RTF writer and the rich-text-to-Markdown converter read it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::rich {

struct Font {
    std::string family;
    double pointSize = 12.0;
    bool bold = false;
    bool italic = false;
    bool monospace = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// One list of a paragraph's list path. Identity matters (two consecutive lists with the same format
// are different lists), so paragraphs share a list through its pointer.
struct TextList {
    // The marker format in the text system's notation: "{disc}", "{circle}", "{square}", "{hyphen}",
    // "{decimal}.", "{lower-alpha})", "{upper-roman}." ... The converter asks only whether it
    // contains "decimal", "lower" or "upper".
    std::string markerFormat;
    int startingItemNumber = 1;
};

// A table; cells point to it, and its identity says which cells belong together.
struct TextTable {
    int numberOfColumns = 0;
};

// A paragraph that is (part of) one table cell.
struct TableCellBlock {
    std::shared_ptr<const TextTable> table;
    int startingRow = 0;
    int startingColumn = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

struct ParagraphStyle {
    // Outermost first.
    std::vector<std::shared_ptr<const TextList>> textLists;
    // Outermost first; a nested table's cell comes after its enclosing cell.
    std::vector<TableCellBlock> textBlocks;
    // Left indent in points (block quotes, list levels); informative only.
    double headIndent = 0;
};

struct RunAttributes {
    std::optional<Font> font;
    std::optional<std::string> link;
    int strikethrough = 0; // non-zero: struck through
    std::shared_ptr<const ParagraphStyle> paragraphStyle;
};

// A stretch of text with one set of attributes; [begin, end) are UTF-8 byte offsets.
struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
    RunAttributes attributes;
};

// Byte range of a paragraph: its text without the terminator, and where the next one starts.
struct ParagraphRange {
    std::size_t begin = 0;
    std::size_t end = 0;       // before the paragraph separator
    std::size_t nextBegin = 0; // after it
};

class AttributedString final {
public:
    AttributedString() = default;

    // Appends text with these attributes, merging with the last run when the attributes are the same
    // (same font, link, strike-through and paragraph-style object).
    void append(std::string_view text, const RunAttributes& attributes);

    const std::string& string() const { return m_text; }
    const std::vector<Run>& runs() const { return m_runs; }
    bool empty() const { return m_text.empty(); }

    // Paragraphs end at LF or U+2029 (a LINE SEPARATOR U+2028 does not end one). A final paragraph
    // without a separator counts; an empty string has none.
    std::vector<ParagraphRange> paragraphs() const;
    // The runs that overlap [begin, end), cut to it.
    std::vector<Run> runs(std::size_t begin, std::size_t end) const;
    // The paragraph style that applies at a byte offset (that of the run there), or null.
    std::shared_ptr<const ParagraphStyle> paragraphStyleAt(std::size_t offset) const;

    // Length of [begin, end) in UTF-16 code units, as the text system counts.
    std::size_t utf16Length(std::size_t begin, std::size_t end) const;

private:
    std::string m_text;
    std::vector<Run> m_runs;
};

// Whether two run attributes are the same formatting (paragraph styles compared by content, with
// lists and tables compared by their position of first appearance in `describe`).
bool sameFont(const std::optional<Font>& a, const std::optional<Font>& b);

// A canonical, line-per-paragraph description of the content: the paragraph's list path and table
// cell, then its runs with their formatting. Lists and tables are numbered in order of first
// appearance, so two strings with the same structure describe alike whatever objects they hold.
// Used to compare what two readers produced and to state expectations in tests.
//   P lists=[1:{disc},2:{decimal}.] cell=[t1 r0 c2/3] | "Bold"{b size=12 family=Helvetica} | " text"{}
std::string describe(const AttributedString& text);

} // namespace brimla::rich
