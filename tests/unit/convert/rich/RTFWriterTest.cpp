/*
 * Checks writeRTF's output against fragments of the RTF it should contain, with inputs built by
 * plain() or converted from HTML by importHTML. Most checks search with find, so the output around
 * a fragment may vary. bracesBalance also checks that the group braces nest and that the outer
 * group closes only at the very end.
 */
#include "convert/rich/RTFWriter.h"

#include "convert/rich/HTMLImporter.h"

#include <gtest/gtest.h>

namespace brimla::rich {
namespace {

// The font every plain() run uses; its size of 12 is written as \fs24, since RTF counts half
// points.
const Font body{"Times New Roman", 12, false, false, false};

// Puts the text in one run with body and the other attributes empty or zero, so cases differ only
// in their text.
AttributedString plain(std::string_view text)
{
    AttributedString string;
    string.append(text, RunAttributes{body, std::nullopt, 0, nullptr});
    return string;
}

// Braces that open and close groups (not escaped ones) pair up, and no group closes too early.
bool bracesBalance(std::string_view rtf)
{
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}') {
            // Once the outer group closes, only the end or a single trailing newline may follow:
            // "{a}\n" passes, "{a}{b}" fails.
            if (--depth == 0 && i + 1 < rtf.size() && rtf.substr(i + 1) != "\n")
                return false;
        }
    }
    return depth == 0;
}

TEST(RTFWriter, EscapesReservedCharactersAndWritesUnicodeAsSigned16BitUnits)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"blåbær €", "bl\\u229?b\\u230?r \\u8364?"},
        {"\uFFFC", "\\u-4?"},                // past 32767: negative
        {"😀", "\\u-10179?\\u-8704?"},        // a surrogate pair
        {"x\ty\u2028z", "x\\tab y\\line z"}, // tab and line separator
        {"bell\a here", "bell here"},        // other control characters are dropped
    };
    for (const auto& c : cases) {
        const std::string rtf = writeRTF(plain(c.text));
        EXPECT_NE(rtf.find(c.written), std::string::npos) << c.written << "\n" << rtf;
        EXPECT_TRUE(bracesBalance(rtf)) << rtf;
    }
}

TEST(RTFWriter, HeaderFontsSizesAndTraits)
{
    const std::string rtf =
        writeRTF(importHTML("<h1>Big <code>code</code></h1><p>n <b>b</b> <i>i</i> <s>s</s> n</p>"));
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                                "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                                "{\\f1\\fmodern\\fcharset0 Courier New;}}\n"))
        << rtf;
    // The heading's first run states every trait, with \fs48 for 24 points; the next paragraph
    // writes only what changes, and each trait is switched off right after its run.
    EXPECT_NE(rtf.find("\\pard\\f0\\fs48\\b\\i0\\strike0 Big \\f1 code\\f0\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\pard\\fs24\\b0 n \\b b\\b0  \\i i\\i0  \\strike s\\strike0  n\\par"),
              std::string::npos)
        << rtf;
    EXPECT_TRUE(bracesBalance(rtf));

    AttributedString half;
    half.append("small",
                RunAttributes{Font{"Helvetica", 10.5, false, false, false}, std::nullopt, 0, nullptr});
    const std::string halfRTF = writeRTF(half);
    // Helvetica gets \fnil, and 10.5 points is 21 half points.
    EXPECT_NE(halfRTF.find("{\\f0\\fnil\\fcharset0 Helvetica;}"), std::string::npos) << halfRTF;
    EXPECT_NE(halfRTF.find("\\fs21"), std::string::npos) << halfRTF;
}

TEST(RTFWriter, LinkRunsShareOneHyperlinkField)
{
    const std::string rtf =
        writeRTF(importHTML("<p><a href='https://example.com/?q=\"x\"'>link <b>bold</b></a> after</p>"));
    // The quote in the URL becomes %22, so the quoted argument stays closed. \b ends with the
    // \fldrslt group, so " after" needs no \b0.
    EXPECT_NE(rtf.find("{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/?q=%22x%22\"}}"
                       "{\\fldrslt{link \\b bold}}} after\\par"),
              std::string::npos)
        << rtf;
}

TEST(RTFWriter, ListsGoInTheListTableWithTheirMarkersAsListText)
{
    const std::string rtf =
        writeRTF(importHTML("<ul><li>a<ol start=3><li>b</li></ol></li></ul><ol type=a><li>c</li></ol>"));
    for (const char* expected : {
             // The first list: bullets at level 0, numbers from 3 at level 1 (placeholder \'01).
             "{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23",
             "{\\*\\levelmarker \\{disc\\}}{\\leveltext\\leveltemplateid1\\'01\\u8226?;}{\\levelnumbers;}",
             "\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat3",
             "{\\*\\levelmarker "
             "\\{decimal\\}.}{\\leveltext\\leveltemplateid2\\'02\\'01.;}{\\levelnumbers\\'01;}",
             // The second list: letters.
             "\\levelnfc4\\levelnfcn4",
             "{\\listoverride\\listid1\\listoverridecount0\\ls1}{"
             "\\listoverride\\listid2\\listoverridecount0\\ls2}",
             "\\pard\\li720\\fi-360\\ls1\\ilvl0\\f0\\fs24\\b0\\i0\\strike0{\\listtext \\tab \\u8226?\\tab "
             "}a\\par",
             "\\pard\\li1440\\fi-360\\ls1\\ilvl1{\\listtext \\tab 3.\\tab }b\\par",
             "\\pard\\li720\\fi-360\\ls2\\ilvl0{\\listtext \\tab a.\\tab }c\\par",
         })
        EXPECT_NE(rtf.find(expected), std::string::npos) << expected << "\n" << rtf;
    EXPECT_TRUE(bracesBalance(rtf));
}

TEST(RTFWriter, TablesAreRowsOfCellsWithMergedSpans)
{
    const std::string rtf =
        writeRTF(importHTML("<table><tr><td rowspan=2>tall</td><td colspan=2>wide</td></tr>"
                            "<tr><td>x</td><td><p>two</p><p>paragraphs</p></td></tr></table>"
                            "<p>after</p>"));
    // Three columns split 9360 evenly, at 3120, 6240 and 9360. Every covered cell is still written
    // as an empty \cell, and the two paragraphs of one cell end with \par and then \cell.
    EXPECT_NE(rtf.find("\\trowd\\trgaph108\\trleft0\\clvmgf\\cellx3120\\clmgf\\cellx6240\\clmrg\\cellx9360\n"
                       "\\pard\\intbl\\f0\\fs24\\b0\\i0\\strike0 tall\\cell\n"
                       "\\pard\\intbl wide\\cell\n"
                       "\\pard\\intbl\\cell\n"
                       "\\row\n"
                       "\\trowd\\trgaph108\\trleft0\\clvmrg\\cellx3120\\cellx6240\\cellx9360\n"
                       "\\pard\\intbl\\cell\n"
                       "\\pard\\intbl x\\cell\n"
                       "\\pard\\intbl two\\par\n"
                       "\\pard\\intbl paragraphs\\cell\n"
                       "\\row\n"
                       "\\pard after\\par\n"),
              std::string::npos)
        << rtf;
}

TEST(RTFWriter, EmptyTextIsAnEmptyDocument)
{
    EXPECT_EQ(
        writeRTF(AttributedString()),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\n}\n");
}

} // namespace
} // namespace brimla::rich
