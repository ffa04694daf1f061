// Markdown → HTML document → rich text → RTF → rich text gives the rich text it started from: what
// the RTF writer puts on the clipboard reads back through the RTF reader unchanged.

#include "convert/WriteRich.h"
#include "convert/html/HTMLTree.h"
#include "convert/rich/HTMLImporter.h"
#include "convert/rich/RTFReader.h"
#include "convert/rich/RTFWriter.h"

#include <gtest/gtest.h>

namespace brimla::rich {
namespace {

// One parameter of the suite: the name that also becomes the test's name, the Markdown to convert,
// and substrings that the description of the imported rich text must contain.
struct RoundTripCase {
    const char* name;
    const char* markdown;
    // Pieces of the first model's description, so that a case cannot pass by losing its content
    // on both sides.
    std::vector<std::string> described;
};

// Google Test finds this overload by argument-dependent lookup when it prints a parameter, so a
// failing case is shown by its name instead of as the raw bytes of the struct.
void PrintTo(const RoundTripCase& roundTrip, std::ostream* out)
{
    *out << roundTrip.name;
}

class RichRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RichRoundTrip, RTFReadsBackToTheSameRichText)
{
    // The reference rich text is built once from the Markdown; its description is the string the
    // read-back text is compared with, and a piece missing from it marks the case failed even when
    // the round trip agrees.
    const AttributedString imported = importHTML(richHTMLDocument(GetParam().markdown));
    const std::string expected = describe(imported);
    for (const std::string& piece : GetParam().described)
        EXPECT_NE(expected.find(piece), std::string::npos) << piece << " not in\n" << expected;

    // The written RTF is streamed into every failure message below, so a mismatch shows exactly
    // what the reader was given.
    const std::string rtf = writeRTF(imported);
    const std::optional<AttributedString> read = readRTF(rtf);
    // readRTF gives no value for RTF it cannot read; the assertion ends the test there, before the
    // dereference in the next check.
    ASSERT_TRUE(read) << rtf;
    EXPECT_EQ(describe(*read), expected) << rtf;
    // The plain strings are compared apart from the descriptions, so a change in the characters
    // alone is reported as such.
    EXPECT_EQ(read->string(), imported.string());
}

const RoundTripCase roundTripCases[] = {
    {"HeadingsAndEmphasis",
     "# Level one\n## Level two ##\n### Level three with `code`\n#### Four\n##### Five\n###### Six\n\n"
     "Plain, **bold**, *italic*, ***both***, ~~struck~~, _under_ and `a {brace} \\ back`.\n"
     "A second line with a hard break  \nafter it, and a tag<br>break.\n\n---\n\nAfter the rule.",
     {"\"Level one\"{b size=24", "\"Level two\"{b size=18", "{b mono size=14", "\"Six\"{b size=8",
      "\"bold\"{b size=12", "\"both\"{b i size=12", "{strike", "\"under\"{i", "\\u2028after it", "\nP\n"}},
    {"Links",
     "See [the **site**](https://example.com/a_b?x=1&y=2), <https://example.org>, <someone@example.com>,\n"
     "https://bare.example/path. and ![a picture](pic.png) or ![](blank.png).",
     {"link=https://example.com/a_b?x=1&y=2", "\"site\"{b link=", "link=mailto:someone@example.com",
      "link=https://bare.example/path size", "a picture or \\ufffc."}},
    {"NestedLists",
     "- one\n- two with **bold**\n  - nested *a*\n  - nested b\n    - deepest\n- three\n\n"
     "1. first\n2. second\n   1. inner one\n   2. inner two\n3. third\n   1. inner again\n\n"
     "- bullets\n1. then numbers straight after\n\n* star\n  1. numbered under a bullet\n* star two\n"
     "  1. again numbered",
     {"lists=[1:{disc}] | \"\\t•\\tone\"", "lists=[1:{disc},2:{circle}] | \"\\t◦\\tnested \"",
      "lists=[1:{disc},2:{circle},3:{square}] | \"\\t▪\\tdeepest\"", "\"\\t1.\\tinner again\"",
      "\"\\t1.\\tthen numbers straight after\""}},
    {"Tables",
     "| Name | Count | Note |\n|:-----|------:|------|\n| **Apples** | 3 | crisp `code` |\n"
     "| Pears | 10 |\n| Plums | 7 | a \\| pipe<br>two lines | extra |\n| | | |\n\nAfter the table.",
     {"cell=[t1 r0 c0/4] | \"Name\"{b", "cell=[t1 r2 c1/4] | \"10\"", "cell=[t1 r3 c3/4] | \"extra\"",
      "a | pipe\\u2028two lines", "P cell=[t1 r4 c2/4]\n"}},
    {"CodeAndQuotes",
     "```cpp\nint main() {\n\treturn 0; // \\ and {}\n\n  }\n```\n\n> Quoted **text**\n> > nested quote\n>\n"
     "> - quoted list\n\nBack to normal.",
     {"\"int main() {\"{mono", "\"\\treturn 0; // \\\\ and {}\"{mono", "P\n", "\"  }\"{mono",
      "lists=[1:{disc}] | \"\\t•\\tquoted list\""}},
    {"NorwegianAndCjk",
     "# Blåbærsyltetøy på skiva\n\nÆØÅ æøå – «sitat» — “quotes” € 3,50\n\n- 日本語のテキスト\n- 中文 and "
     "한국어\n\n"
     "| Sted | 地名 |\n|---|---|\n| Tromsø | 東京 |\n\nAstral: 😀 𝄞 𠀋",
     {"\"Blåbærsyltetøy på skiva\"{b size=24", "\"\\t•\\t日本語のテキスト\"", "| \"東京\"", "😀 𝄞 𠀋"}},
};

// The name generator uses each case's name, which holds only letters and digits as Google Test
// requires, so results read as Markdown/RichRoundTrip.Links and so on.
INSTANTIATE_TEST_SUITE_P(Markdown, RichRoundTrip, ::testing::ValuesIn(roundTripCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace brimla::rich
