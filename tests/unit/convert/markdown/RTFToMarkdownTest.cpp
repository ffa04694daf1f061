/*
 * Exercises RTFToMarkdown::convert and hasStructure, plus the detail function bodySize, on
 * AttributedStrings built by hand. The Attrs builder starts from a 12-point Helvetica run and
 * chains changes onto it. The list, inLists, inCell and table helpers wrap shared TextList,
 * ParagraphStyle and TextTable objects, so several paragraphs can point at one list or table.
 * Object identity matters here: two lists with the same format are still two lists. bodyParagraph
 * supplies enough 12-point text to fix the body size that heading sizes are judged against.
 */
#include "convert/markdown/RTFToMarkdown.h"

#include "convert/markdown/RTFToMarkdownDetail.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace brimla {
namespace {

using rich::AttributedString;
using rich::ParagraphStyle;
using rich::RunAttributes;
using rich::TextList;
using rich::TextTable;

// Run attributes built up from a 12-point Helvetica: Attrs().bold().size(24).
struct Attrs {
    // The default run has all three Font flags false, no link, strikethrough 0 and no paragraph
    // style.
    RunAttributes attributes{rich::Font{"Helvetica", 12, false, false, false}, std::nullopt, 0, nullptr};

    Attrs& size(double points)
    {
        // size, bold, italic, mono and family dereference the optional font, so chain them before
        // noFont, never after it.
        attributes.font->pointSize = points;
        return *this;
    }
    Attrs& bold()
    {
        attributes.font->bold = true;
        return *this;
    }
    Attrs& italic()
    {
        attributes.font->italic = true;
        return *this;
    }
    Attrs& mono()
    {
        attributes.font->monospace = true;
        // mono also switches the family to Courier, so a monospace run differs from the default in
        // family as well as in the flag.
        attributes.font->family = "Courier";
        return *this;
    }
    Attrs& family(std::string name)
    {
        attributes.font->family = std::move(name);
        return *this;
    }
    Attrs& noFont()
    {
        // A run without a font is skipped by bodySize and does not count as bold when a line is
        // judged as a heading.
        attributes.font.reset();
        return *this;
    }
    Attrs& strike()
    {
        // Strikethrough is an int, and these tests use 1 for struck text.
        attributes.strikethrough = 1;
        return *this;
    }
    Attrs& link(std::string target)
    {
        attributes.link = std::move(target);
        return *this;
    }
    Attrs& style(std::shared_ptr<const ParagraphStyle> paragraphStyle)
    {
        attributes.paragraphStyle = std::move(paragraphStyle);
        return *this;
    }
    // The implicit conversion lets an Attrs be passed straight to AttributedString::append.
    operator const RunAttributes&() const { return attributes; }
};

std::shared_ptr<const TextList> list(std::string markerFormat)
{
    // Each call makes a new TextList, so two calls with the same format give two distinct lists to
    // the converter.
    return std::make_shared<TextList>(TextList{std::move(markerFormat), 1});
}

std::shared_ptr<const ParagraphStyle> inLists(std::vector<std::shared_ptr<const TextList>> lists)
{
    // Lists go outermost first, and a list's position in the vector is its nesting depth, which
    // the nested-list test relies on.
    auto style = std::make_shared<ParagraphStyle>();
    style->textLists = std::move(lists);
    return style;
}

std::shared_ptr<const ParagraphStyle> inCell(const std::shared_ptr<const TextTable>& table, int row,
                                             int column)
{
    auto style = std::make_shared<ParagraphStyle>();
    // The cell spans one row and one column. The row and column are stored as given, with no range
    // check, which the hostile-index test uses to pass negative values and INT_MAX.
    style->textBlocks = {rich::TableCellBlock{table, row, column, 1, 1}};
    return style;
}

std::shared_ptr<const TextTable> table(int columns)
{
    // Only the column count is set; rows come from the cells that point at the table.
    return std::make_shared<TextTable>(TextTable{columns});
}

// Body text long enough to make 12 points the body size whatever the headings beside it.
const std::string bodyParagraph = [] {
    // Five copies of a 79-character sentence give 395 characters at 12 points, more than the
    // longest heading case (201 characters), so 12 stays the most common size.
    std::string paragraph;
    for (int i = 0; i < 5; ++i)
        paragraph += "This paragraph is set in the body size, long enough to outweigh every heading. ";
    return paragraph + "\n";
}();

TEST(RTFToMarkdown, RecognisesHeadingsBySizeAgainstTheBody)
{
    struct Case {
        double size;
        bool bold;
        std::string text;
        std::string expected;
    };
    const std::string longLine(201, 'x');
    std::string accented;
    for (int i = 0; i < 150; ++i)
        accented += "\u00E9";
    // accented holds 150 two-byte characters. Adding its first 102 bytes, which are 51 characters,
    // gives 201 characters, one past the 200 that still make a heading.
    const std::string longAccented = accented + accented.substr(0, 51 * 2); // 201 characters
    // Against the 12-point body: 24 and 21.6 (ratios 2 and exactly 1.8) give level one; 18 (1.5)
    // and bold 16.8 (exactly 1.4) give level two; bold 14 gives level three. Unbolded 14 stays
    // plain, and bold 13 is only bold text. Length is counted in characters, not bytes.
    const std::vector<Case> cases = {
        {24, false, "Title", "# Title"},
        {21.6, false, "Exactly 1.8", "# Exactly 1.8"},
        {18, false, "Section", "## Section"},
        {16.8, true, "Exactly 1.4", "## Exactly 1.4"},
        {14, true, "Subsection", "### Subsection"},
        {14, false, "Not bold, so not a heading", "Not bold, so not a heading"},
        {13, true, "Too small", "**Too small**"},
        {24, false, longLine, longLine},
        {24, true, std::string(200, 'y'), "# " + std::string(200, 'y')},
        {24, false, accented, "# " + accented}, // 300 bytes, but 150 characters
        {24, false, longAccented, longAccented},
        {24, false, "1. Heading text is not escaped", "# 1. Heading text is not escaped"},
    };
    for (const Case& c : cases) {
        AttributedString text;
        Attrs heading = Attrs().size(c.size);
        if (c.bold)
            heading.bold();
        text.append(c.text + "\n", heading);
        text.append(bodyParagraph, Attrs());
        const std::string markdown = RTFToMarkdown::convert(text);
        // Only the first block, up to the first blank line, is the paragraph under test.
        EXPECT_EQ(markdown.substr(0, markdown.find("\n\n")), c.expected) << c.size << " " << c.text;
        // A case whose output differs from its input must also report structure; cases passed
        // through unchanged are not checked either way.
        EXPECT_TRUE(RTFToMarkdown::hasStructure(text) || c.expected == c.text) << c.text;
    }
}

TEST(RTFToMarkdown, HeadingLevelTakesTheSmallestVisibleSizeAndNeedsAFont)
{
    AttributedString mixed; // a small word pulls the heading down a level
    mixed.append("Big ", Attrs().size(24));
    mixed.append("small", Attrs().size(18));
    mixed.append("\n" + bodyParagraph, Attrs());
    // The smallest visible size, 18 against 12, is a ratio of 1.5, so the whole line drops to
    // level two even though most of it is 24 points.
    EXPECT_EQ(RTFToMarkdown::convert(mixed).substr(0, 12), "## Big small");

    AttributedString blankSmall; // white space in a small size does not count
    blankSmall.append("Big", Attrs().size(24));
    blankSmall.append(" ", Attrs().size(8));
    blankSmall.append("\n" + bodyParagraph, Attrs());
    EXPECT_EQ(RTFToMarkdown::convert(blankSmall).substr(0, 6), "# Big\n");

    AttributedString fontless; // bold and large, but one visible word has no font: not all bold
    fontless.append("Bold", Attrs().size(14).bold());
    fontless.append(" plain", Attrs().noFont());
    fontless.append("\n" + bodyParagraph, Attrs());
    // At 14 points a line needs all of its visible text bold to be a level-three heading. Here it
    // falls short, so only the bold run keeps its markers, written inline.
    EXPECT_EQ(RTFToMarkdown::convert(fontless).substr(0, 15), "**Bold** plain\n");
}

TEST(RTFToMarkdown, BodySizeCountsUTF16UnitsAndPrefersTheSmallerSizeOnATie)
{
    using rtf_to_markdown_detail::bodySize;
    AttributedString none;
    // With no run carrying a font, bodySize falls back to 12.
    EXPECT_EQ(bodySize(none), 12.0);
    none.append("no font", Attrs().noFont());
    EXPECT_EQ(bodySize(none), 12.0);

    AttributedString accents; // 10 units in 20 bytes lose to 15 units in 15 bytes
    accents.append("éééééééééé", Attrs().size(10));
    accents.append("abcdefghijklmno", Attrs().size(20));
    EXPECT_EQ(bodySize(accents), 20.0);

    AttributedString emoji; // 6 characters in 12 units win over 10 characters in 10 units
    emoji.append("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", Attrs().size(10));
    emoji.append("abcdefghij", Attrs().size(20));
    EXPECT_EQ(bodySize(emoji), 10.0);

    AttributedString rounded; // 11.6 and 12.4 both round to 12 and together outweigh 14
    rounded.append("aaaa", Attrs().size(11.6));
    rounded.append("bbbb", Attrs().size(12.4));
    rounded.append("cccccc", Attrs().size(14));
    // The result is the rounded bucket, 12: 8 units there beat 6 units at 14, and neither 11.6 nor
    // 12.4 is returned as it stands.
    EXPECT_EQ(bodySize(rounded), 12.0);

    AttributedString tie;
    tie.append("abcd", Attrs().size(18));
    tie.append("efgh", Attrs().size(11));
    // Four units at 18 and four at 11 tie, and the smaller size is chosen.
    EXPECT_EQ(bodySize(tie), 11.0);
}

TEST(RTFToMarkdown, WritesInlineFormattingWithSpacesOutsideTheMarkers)
{
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, Attrs>> runs;
        std::string expected;
    };
    // Markers wrap the non-white core of a run, and its surrounding spaces stay outside them
    // ("bold " gives "**bold** "). Strike sits outside bold, and a link wraps its formatted text.
    // A link whose text equals its target becomes an autolink, while an empty target gives no
    // link. Monospace suppresses bold and italic. Only the paragraph start is escaped, never
    // characters inside it.
    const std::vector<Case> cases = {
        {"bold word and its space",
         {{"A ", Attrs()}, {"bold ", Attrs().bold()}, {"word.", Attrs()}},
         "A **bold** word."},
        {"bold italic", {{"both", Attrs().bold().italic()}}, "***both***"},
        {"italic with leading space", {{"An", Attrs()}, {" aside", Attrs().italic()}}, "An *aside*"},
        {"monospace drops the other flags", {{"x = 1", Attrs().mono().bold().italic()}}, "`x = 1`"},
        {"strike outermost", {{"gone", Attrs().bold().strike()}}, "~~**gone**~~"},
        {"link with text",
         {{"the site", Attrs().link("https://example.com")}},
         "[the site](https://example.com)"},
        {"bold link", {{"Docs", Attrs().bold().link("https://d.example")}}, "[**Docs**](https://d.example)"},
        {"link that is its address",
         {{"https://example.com", Attrs().bold().link("https://example.com")}},
         "<https://example.com>"},
        {"empty link is no link", {{"plain", Attrs().link("")}}, "plain"},
        {"blank bold run keeps its white space",
         {{"a", Attrs()}, {"  ", Attrs().bold()}, {"b", Attrs()}},
         "a  b"},
        {"tabs are trimmed from the core but not kept",
         {{"x", Attrs()}, {"\tbold", Attrs().bold()}},
         "x**bold**"},
        {"neighbours of equal style merge across fonts",
         {{"one ", Attrs().bold()}, {"two", Attrs().bold().family("Times")}},
         "**one two**"},
        {"line separator is a hard break", {{"one\u2028two", Attrs()}}, "one  \ntwo"},
        {"attachments disappear", {{"pic\uFFFC here", Attrs()}}, "pic here"},
        {"characters are not escaped", {{"a*b_c", Attrs()}}, "a*b_c"},
        {"paragraph start escaped", {{"1. Not a list", Attrs()}}, "1\\. Not a list"},
        {"heading mark escaped", {{"# Not a heading", Attrs()}}, "\\# Not a heading"},
    };
    // Each case builds a fresh string, so nothing carries over from one case to the next.
    for (const Case& c : cases) {
        AttributedString text;
        for (const auto& [runText, attrs] : c.runs)
            text.append(runText, attrs);
        EXPECT_EQ(RTFToMarkdown::convert(text), c.expected) << c.name;
    }
}

TEST(RTFToMarkdown, SeparatesParagraphsByOneBlankLineAndDropsEmptyOnes)
{
    AttributedString text;
    // The empty paragraph and the one holding only a space are dropped, leaving exactly one blank
    // line after "First".
    text.append("First\n\n \n", Attrs());
    // U+2029 ends a paragraph just as LF does.
    text.append("Second\u2029Third\n", Attrs());
    // Once the attachment placeholder is removed this paragraph is empty, so it is dropped too.
    text.append("\uFFFC\n", Attrs());
    EXPECT_EQ(RTFToMarkdown::convert(text), "First\n\nSecond\n\nThird");
    // An empty string converts to an empty string, with no separators.
    EXPECT_EQ(RTFToMarkdown::convert(AttributedString()), "");
}

TEST(RTFToMarkdown, WritesBulletListsWithoutTheMarkersTheTextCarries)
{
    const auto bullets = list("{disc}");
    AttributedString text;
    text.append("•\tApples\n", Attrs().style(inLists({bullets})));
    // Leading tabs with no marker between them are removed as well.
    text.append("\t\tPears\n", Attrs().style(inLists({bullets})));
    text.append("-\t **Bold**\n", Attrs().style(inLists({bullets})));
    // An item without a marker of its own still gets "- ".
    text.append("Plums\n", Attrs().style(inLists({bullets})));
    // Only the marker goes, not a start of the item's own text that looks like one.
    text.append("•\tA)\tOption\n", Attrs().style(inLists({bullets})));
    text.append("\t•\t2024\tRevenue\n", Attrs().style(inLists({bullets})));
    EXPECT_EQ(RTFToMarkdown::convert(text),
              "- Apples\n- Pears\n- **Bold**\n- Plums\n- A)\tOption\n- 2024\tRevenue");
    // Membership in a list alone counts as structure.
    EXPECT_TRUE(RTFToMarkdown::hasStructure(text));
}

// The marker in a plain run before formatted text must go too, although rendering trims the TABs
// that identify it (literally applied to the rendered item, the pattern would leave "2.**Pear**").
TEST(RTFToMarkdown, DropsTheMarkerBeforeAFormattedItem)
{
    const auto numbers = list("{decimal}.");
    const auto style = inLists({numbers});
    AttributedString text;
    // The marker sits in its own plain run, and the item's text starts in the next run with
    // different formatting.
    text.append("\t1.\t", Attrs().style(style));
    text.append("Pear", Attrs().bold().style(style));
    text.append("\n", Attrs().style(style));
    text.append("\t2.\t", Attrs().style(style));
    text.append("Plum", Attrs().italic().style(style));
    text.append(" tree\n", Attrs().style(style));
    EXPECT_EQ(RTFToMarkdown::convert(text), "1. **Pear**\n2. *Plum* tree");
}

TEST(RTFToMarkdown, NumbersNestedListsAndRestartsThemUnderEachParent)
{
    const auto outer = list("{decimal}.");
    const auto inner = list("{lower-alpha})");
    const auto bullets = list("{hyphen}");
    AttributedString text;
    // Indentation is two spaces per nesting level, taken from the position of the list in
    // textLists.
    text.append("1.\tOne\n", Attrs().style(inLists({outer})));
    text.append("a)\tFirst\n", Attrs().style(inLists({outer, inner})));
    text.append("b)\tSecond\n", Attrs().style(inLists({outer, inner})));
    text.append("2.\tTwo\n", Attrs().style(inLists({outer})));
    // The inner numbering restarts under "Two", so "Third" is numbered 1.
    text.append("a)\tThird\n", Attrs().style(inLists({outer, inner})));
    // One level deeper with a hyphen bullet gives four spaces of indent.
    text.append("Deeper\n", Attrs().style(inLists({outer, inner, bullets})));
    // The outer count resumes at 3 after the nested items.
    text.append("Three\n", Attrs().style(inLists({outer})));
    EXPECT_EQ(RTFToMarkdown::convert(text), "1. One\n"
                                            "  1. First\n"
                                            "  2. Second\n"
                                            "2. Two\n"
                                            "  1. Third\n"
                                            "    - Deeper\n"
                                            "3. Three");
}

TEST(RTFToMarkdown, StartsANewListBlockForANewListOrAfterAParagraph)
{
    const auto first = list("{decimal}.");
    const auto second = list("{decimal}.");
    const auto roman = list("{upper-roman}.");
    AttributedString text;
    text.append("A\nB\n", Attrs().style(inLists({first})));
    // second has the same format as first but is another object, so C opens a new block numbered
    // from 1.
    text.append("C\n", Attrs().style(inLists({second})));
    text.append("Between\n", Attrs());
    // The plain paragraph closes the block, so D restarts at 1 although it belongs to the same
    // list as C.
    text.append("D\n", Attrs().style(inLists({second})));
    text.append("E\n", Attrs().style(inLists({roman})));
    // Items of one block are separated by a single newline; blocks are separated by a blank line.
    EXPECT_EQ(RTFToMarkdown::convert(text), "1. A\n2. B\n\n1. C\n\nBetween\n\n1. D\n\n1. E");
}

TEST(RTFToMarkdown, TableWithABoldFirstRowHasThatRowAsHeader)
{
    const auto grid = table(2);
    AttributedString text;
    text.append("Intro\n", Attrs());
    // Every non-empty cell of row 0 is bold, which makes row 0 the header.
    text.append("Name\n", Attrs().bold().style(inCell(grid, 0, 0)));
    text.append("\n", Attrs().style(inCell(grid, 0, 1))); // an empty cell does not spoil the bold row
    text.append("Ann\n", Attrs().style(inCell(grid, 1, 0)));
    text.append("31\n", Attrs().style(inCell(grid, 1, 1)));
    text.append("Bob\n", Attrs().style(inCell(grid, 2, 0)));
    text.append("draft\n", Attrs().style(inCell(grid, 2, 1)));
    text.append("47\n", Attrs().style(inCell(grid, 2, 1))); // a later paragraph of a cell replaces it
    text.append("After\n", Attrs());
    // An empty header cell is named column_ plus its 1-based column number. Each column is padded
    // to its widest cell, at least three characters, and the separator row repeats dashes to that
    // width.
    EXPECT_EQ(RTFToMarkdown::convert(text), "Intro\n\n"
                                            "| Name | column_2 |\n"
                                            "| ---- | -------- |\n"
                                            "| Ann  | 31       |\n"
                                            "| Bob  | 47       |\n\n"
                                            "After");
    EXPECT_TRUE(RTFToMarkdown::hasStructure(text));
}

TEST(RTFToMarkdown, TableThatIsNoTableIsWrittenAsCellsJoinedByBars)
{
    const auto oneRow = table(3);
    const auto other = table(2);
    AttributedString text;
    text.append("a\n", Attrs().style(inCell(oneRow, 0, 0)));
    // oneRow has a single row of plain cells. It is written as its cells joined by " | ", with the
    // unfilled third column kept.
    text.append("b\n", Attrs().style(inCell(oneRow, 0, 1))); // the third column stays empty
    text.append("x\n", Attrs().bold().style(inCell(other, 0, 0)));
    text.append("y\n", Attrs().bold().style(inCell(other, 0, 1)));
    text.append("1\n", Attrs().style(inCell(other, 1, 0)));
    text.append("2\n", Attrs().style(inCell(other, 1, 1)));
    // Without a tab after the hyphen the text holds no marker to remove, so the item reads "- -
    // item".
    text.append("- item\n", Attrs().style(inLists({list("{disc}")})));
    text.append("c\n", Attrs().style(inCell(oneRow, 0, 0))); // the list ended the first table
    // After the list, "c" starts a new one-row block of three cells, two of them empty.
    EXPECT_EQ(RTFToMarkdown::convert(text), "a | b | \n\n"
                                            "| x   | y   |\n"
                                            "| --- | --- |\n"
                                            "| 1   | 2   |\n\n"
                                            "- - item\n\n"
                                            "c |  | ");
}

TEST(RTFToMarkdown, HostileTableIndicesStayBounded)
{
    // A column count of INT_MAX and indices of INT_MAX or below zero must not make the output grow
    // with the claimed size. The test only requires that the text survives and that the output
    // stays under 20 million bytes.
    const auto huge = table(INT_MAX);
    AttributedString text;
    text.append("a\n", Attrs().bold().style(inCell(huge, 0, 0)));
    text.append("b\n", Attrs().bold().style(inCell(huge, 0, INT_MAX)));
    text.append("c\n", Attrs().style(inCell(huge, -5, -7)));
    text.append("d\n", Attrs().style(inCell(huge, INT_MAX, 1)));
    const std::string markdown = RTFToMarkdown::convert(text);
    EXPECT_NE(markdown.find("a"), std::string::npos);
    EXPECT_NE(markdown.find("d"), std::string::npos);
    EXPECT_LT(markdown.size(), 20'000'000u);
}

TEST(RTFToMarkdown, HasStructureOnlyWithFormattingOnVisibleText)
{
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, Attrs>> runs;
        bool expected;
    };
    // White space, attachment placeholders and a change of font family alone do not count. Bold,
    // italic, monospace, strike or any link do count, even a link with an empty target that
    // convert then drops. So do a heading size, a list item even when empty, and a table cell.
    const std::vector<Case> cases = {
        {"plain paragraphs", {{"One\nTwo\n", Attrs()}, {"Three", Attrs().family("Times")}}, false},
        {"bold white space", {{"One", Attrs()}, {" \n ", Attrs().bold()}, {"Two", Attrs()}}, false},
        {"bold attachment placeholder", {{"One", Attrs()}, {"\uFFFC", Attrs().bold()}}, false},
        {"bold word", {{"One ", Attrs()}, {"two", Attrs().bold()}}, true},
        {"italic word", {{"two", Attrs().italic()}}, true},
        {"monospace word", {{"two", Attrs().mono()}}, true},
        {"struck word", {{"two", Attrs().strike()}}, true},
        {"empty link", {{"two", Attrs().link("")}}, true},
        {"heading", {{"Title\n", Attrs().size(30)}, {bodyParagraph, Attrs()}}, true},
        {"empty list item", {{"\n", Attrs().style(inLists({list("{disc}")}))}}, true},
        {"table cell", {{"x", Attrs().style(inCell(table(1), 0, 0))}}, true},
    };
    for (const Case& c : cases) {
        AttributedString text;
        for (const auto& [runText, attrs] : c.runs)
            text.append(runText, attrs);
        EXPECT_EQ(RTFToMarkdown::hasStructure(text), c.expected) << c.name;
    }
    // An empty string has no structure.
    EXPECT_FALSE(RTFToMarkdown::hasStructure(AttributedString()));
}

} // namespace
} // namespace brimla
