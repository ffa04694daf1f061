/*
 * Checks that AttributedString merges adjacent appends with equal attributes into one run, splits
 * paragraphs at LF and U+2029 but not at U+2028, and measures lengths in UTF-16 units. It also
 * checks that describe writes one line per paragraph, listing its lists, cells and runs.
 */
#include "convert/rich/AttributedString.h"

#include <gtest/gtest.h>

namespace brimla::rich {
namespace {

TEST(AttributedString, MergesEqualRunsAndWalksParagraphs)
{
    auto list = std::make_shared<TextList>(TextList{"{disc}", 1});
    auto listStyle = std::make_shared<ParagraphStyle>();
    listStyle->textLists = {list};
    const Font body{"Helvetica", 12, false, false, false};
    Font bold = body;
    bold.bold = true;

    AttributedString text;
    text.append("Bold", {bold, std::nullopt, 0, nullptr});
    text.append(" and ", {body, std::nullopt, 0, nullptr});
    text.append("plain", {body, std::nullopt, 0, nullptr}); // same attributes: one run
    text.append("\n", {body, std::nullopt, 0, nullptr});
    text.append("\titem\u2028second line\n", {body, std::nullopt, 0, listStyle});
    text.append("\u2029", {body, std::nullopt, 0, nullptr});
    // The third field is 1 here, which describe shows as strike.
    text.append("link \U0001F600", {body, std::string("https://example.com"), 1, nullptr});

    // The five runs are "Bold", " and plain\n", the list item, the lone U+2029 and the link. The
    // U+2029 run has the same attributes as " and plain\n" but is not adjacent to it, so it stays
    // separate.
    EXPECT_EQ(text.runs().size(), 5u);
    const auto paragraphs = text.paragraphs();
    ASSERT_EQ(paragraphs.size(), 4u); // LF, LF and U+2029 end paragraphs; U+2028 does not
    EXPECT_EQ(text.string().substr(paragraphs[1].begin, paragraphs[1].end - paragraphs[1].begin),
              "\titem\u2028second line");
    EXPECT_EQ(paragraphs[2].begin, paragraphs[2].end); // the empty paragraph before U+2029
    // "link " is 5 units and the emoji 2, giving 7.
    EXPECT_EQ(text.utf16Length(paragraphs[3].begin, paragraphs[3].end), 7u); // the emoji is two units

    // describe leaves out each paragraph's closing break and writes an empty paragraph as a bare
    // P.
    EXPECT_EQ(describe(text),
              "P | \"Bold\"{b size=12 family=Helvetica} | \" and plain\"{size=12 family=Helvetica}\n"
              "P lists=[1:{disc}] | \"\\titem\\u2028second line\"{size=12 family=Helvetica}\n"
              "P\n"
              "P | \"link \U0001F600\"{strike link=https://example.com size=12 family=Helvetica}\n");
}

TEST(AttributedString, DescribesListsAndTablesByFirstAppearance)
{
    auto table = std::make_shared<TextTable>(TextTable{2});
    const auto cell = [&](int row, int column) {
        auto style = std::make_shared<ParagraphStyle>();
        style->textBlocks = {TableCellBlock{table, row, column, 1, 1}};
        return style;
    };
    AttributedString a;
    a.append("A\n", {std::nullopt, std::nullopt, 0, cell(0, 0)});
    a.append("B\n", {std::nullopt, std::nullopt, 0, cell(0, 1)});
    // Tables are numbered t1, t2 and so on by first appearance; each cell shows its row, its
    // column and the table's column count.
    EXPECT_EQ(describe(a), "P cell=[t1 r0 c0/2] | \"A\"{}\nP cell=[t1 r0 c1/2] | \"B\"{}\n");
}

} // namespace
} // namespace brimla::rich
