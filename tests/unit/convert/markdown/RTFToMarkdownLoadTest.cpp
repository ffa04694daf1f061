// Rich text read from RTF and converted: what a word processor's copy turns into.

#include "convert/markdown/RTFToMarkdown.h"

#include <gtest/gtest.h>
#include <string>

namespace brimla {
namespace {

using namespace std::string_literals;

// What a word processor writes: a font table, a list table with a bulleted and a numbered level,
// list items that carry their own marker text, and a table whose first row is bold.
const std::string document = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern Courier;}}
{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}{\levelnumbers;}}
{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}}\listid1}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}
\pard\f0\fs24 {\fs48 Report}\par
\pard Some {\b bold} words, {\i one aside}, {\strike gone}, {\f1 code()} and 
{\field{\*\fldinst HYPERLINK "https://example.com"}{\fldrslt the site}}.\par
\pard 1. Not a list\par
\pard{\fs34\b Details}\par
\pard\ls1\ilvl0{\listtext \u8226 ?\tab}Fruit\par
\pard\ls1\ilvl1{\listtext 1.\tab}Apple\par
\pard\ls1\ilvl1{\listtext 2.\tab}Pear\par
\pard\ls1\ilvl0{\listtext \u8226 ?\tab}Vegetables\par
\pard\ls1\ilvl1{\listtext 1.\tab}Leek\par
\trowd\cellx2000\cellx4000\pard\intbl{\b Name}\cell\pard\intbl{\b Age}\cell\row
\trowd\cellx2000\cellx4000\pard\intbl Ann\cell\pard\intbl 31\cell\row
\pard After the table\par
})";

// The expected Markdown traces each RTF construct. \fs counts half-points, so "Report" at fs48 is
// 24 points against a 12-point body (ratio 2) and becomes a level-one heading, while the bold
// "Details" at fs34 is 17 points (ratio about 1.42) and becomes level two. The HYPERLINK field
// becomes a link and the Courier run becomes backquoted code. The listtext markers give way to "-"
// and renumbered items. The table, whose first row is bold, gets that row as a header.
TEST(RTFToMarkdownLoad, ConvertsAWordProcessorDocument)
{
    // An empty optional means the bytes were not taken as RTF, so the ASSERT below stops the test
    // before the value is dereferenced.
    const std::optional<rich::AttributedString> text = RTFToMarkdown::load(document);
    ASSERT_TRUE(text.has_value());
    // Headings, inline formatting, lists and a table are all present, so the document counts as
    // structured.
    EXPECT_TRUE(RTFToMarkdown::hasStructure(*text));
    EXPECT_EQ(RTFToMarkdown::convert(*text), "# Report\n\n"
                                             "Some **bold** words, *one aside*, ~~gone~~, `code()` and "
                                             "[the site](https://example.com).\n\n"
                                             "1\\. Not a list\n\n"
                                             "## Details\n\n"
                                             "- Fruit\n"
                                             "  1. Apple\n"
                                             "  2. Pear\n"
                                             "- Vegetables\n"
                                             "  1. Leek\n\n"
                                             "| Name | Age |\n"
                                             "| ---- | --- |\n"
                                             "| Ann  | 31  |\n\n"
                                             "After the table");
}

// With one size, no formatting, no list and no table, each \par only separates paragraphs: convert
// puts one blank line between them and nothing after the last.
TEST(RTFToMarkdownLoad, PlainRichTextHasNoStructure)
{
    const auto text = RTFToMarkdown::load(R"({\rtf1\ansi{\fonttbl{\f0 Times;}}\f0\fs24 One\par Two\par})");
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(RTFToMarkdown::hasStructure(*text));
    EXPECT_EQ(RTFToMarkdown::convert(*text), "One\n\nTwo");
}

TEST(RTFToMarkdownLoad, TakesATrailingNulAndRefusesTooLargeOrForeignData)
{
    // LibreOffice ends its RTF on the clipboard with a NUL byte.
    const auto terminated = RTFToMarkdown::load(R"({\rtf1\ansi {\b bold}\par})"s + '\0');
    ASSERT_TRUE(terminated.has_value());
    EXPECT_EQ(RTFToMarkdown::convert(*terminated), "**bold**");
    // The Bytes overload must accept the same NUL-terminated input as the string overload.
    const std::string bytes = R"({\rtf1\ansi {\b bold}\par})"s + '\0';
    EXPECT_TRUE(RTFToMarkdown::load(Bytes(bytes.begin(), bytes.end())).has_value());

    const std::string opening = R"({\rtf1\ansi )";
    // The filler is sized so that the opening, the filler and the closing brace total
    // tooLargeBytes - 1. The assertion pins that at 2,000,000 bytes, so tooLargeBytes is
    // 2,000,001: that size loads, and one byte more is refused.
    const std::string largest =
        opening + std::string(RTFToMarkdown::tooLargeBytes - 1 - opening.size() - 1, 'a') + "}";
    ASSERT_EQ(largest.size(), 2'000'000u);
    EXPECT_TRUE(RTFToMarkdown::load(largest).has_value());
    EXPECT_FALSE(RTFToMarkdown::load(largest + " ").has_value());

    // Text that is not RTF and the empty string both yield no value.
    EXPECT_FALSE(RTFToMarkdown::load("plain text, not RTF").has_value());
    EXPECT_FALSE(RTFToMarkdown::load("").has_value());
}

} // namespace
} // namespace brimla
