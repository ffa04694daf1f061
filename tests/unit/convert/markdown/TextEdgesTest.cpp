/*
 * Checks the text_edges trimming helpers against text::trimSpaces and text::trimSpacesAndNewlines.
 * The samples carry Unicode spaces, line breaks, combining marks, emoji and ill-formed UTF-8 at
 * either end. It then checks trimLineBreaks separately.
 */
#include "convert/markdown/TextEdges.h"

#include "base/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimla {
namespace {

// The converters' trimming looks only at the ends; it must agree with the general trimming.
TEST(TextEdges, AgreesWithTheGeneralTrimming)
{
    const std::vector<std::string> samples = {
        "",
        "plain",
        "  two ends\t",
        "\n\r\n lines \v\f",
        "\u00A0\u2003no-break and em spaces\u3000",
        "\u0085next line\u2028line\u2029",
        "\u2028 \u00A0mixed\u0085 \t",
        " inner  \n  white space stays ",
        "\U0001F600 emoji \U0001F600",
        "e\u0301 combining mark\u0301 ",
        "  \t \n",
        "\xC3 ill-formed lead",
        "ill-formed tail \xE2\x80",
        "stray continuation\x80 ",
        " \xF0\x9F\x98",
    };
    for (const std::string& sample : samples) {
        EXPECT_EQ(text_edges::trimSpaces(sample), text::trimSpaces(sample)) << sample;
        EXPECT_EQ(text_edges::trimSpacesAndNewlines(sample), text::trimSpacesAndNewlines(sample)) << sample;
        // isBlank must be true exactly when the general trim leaves nothing.
        EXPECT_EQ(text_edges::isBlank(sample), text::trimSpacesAndNewlines(sample).empty()) << sample;
    }
}

TEST(TextEdges, TrimsOnlyLineBreaksWhenAskedTo)
{
    // Tabs and spaces inside the line-break edges survive.
    EXPECT_EQ(text_edges::trimLineBreaks("\n\r\v\f\u0085\u2028\u2029  code\t\n\u2029"), "  code\t");
    // No-break spaces are not line breaks, so nothing is trimmed.
    EXPECT_EQ(text_edges::trimLineBreaks("\u00A0x\u00A0"), "\u00A0x\u00A0");
    EXPECT_EQ(text_edges::trimLineBreaks("\n\n"), "");
}

} // namespace
} // namespace brimla
