/*
 * Drives importHTML over a parameterised table of HTML snippets. Each result's describe() output
 * is compared with expected text in which a run's lone T stands for the default 12-point Times New
 * Roman. Further tests check the indent of a quoted list and that every list marker the importer
 * writes matches the pattern the Markdown converter strips. Others check that deeply nested or
 * hugely spanned input stays bounded, and how empty or plain input is handled.
 */
#include "convert/rich/HTMLImporter.h"

#include "base/Regex.h"
#include "base/Text.h"

#include <gtest/gtest.h>

namespace brimla::rich {
namespace {

struct ImportCase {
    const char* name;
    const char* html;
    const char* described; // describe() of the result, "T" standing for "size=12 family=Times New Roman"
};

// Names the case in test listings and failures instead of dumping its bytes.
void PrintTo(const ImportCase& importCase, std::ostream* out)
{
    *out << importCase.name;
}

// The cases spell the body font once; describe() spells it on every run.
std::string expand(std::string_view described)
{
    std::string out;
    for (std::size_t i = 0; i < described.size(); ++i) {
        // T is replaced only as a whole attribute token: right before "}" and after "{" or a
        // space. A T inside text or a family name is copied unchanged.
        if (described[i] == 'T' && i + 1 < described.size() && described[i + 1] == '}' && i > 0 &&
            (described[i - 1] == '{' || described[i - 1] == ' '))
            out += "size=12 family=Times New Roman";
        else
            out += described[i];
    }
    return out;
}

// The fixture is empty; each instance takes one ImportCase from importCases.
class HTMLImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(HTMLImport, Describes)
{
    EXPECT_EQ(describe(importHTML(GetParam().html)), expand(GetParam().described));
}

// The cases pin the mapping. h1 to h6 become bold at 24, 18, 14, 12, 10 and 8 points. List items
// get a tab, a marker and a tab, with bullets going disc, circle, square by depth and numbers
// following start and value. Table cells record row, column and span. An image becomes its alt
// text or U+FFFC, and hidden elements vanish.
const ImportCase importCases[] = {
    {"WhiteSpaceCollapsesAsInBrowsers", "<p>  Two \n  words <b> bold </b>after<i>it</i>&nbsp; end  </p>",
     "P | \"Two words \"{T} | \"bold \"{b T} | \"after\"{T} | \"it\"{i T} | \"\u00a0 end\"{T}\n"},
    {"HeadingsAreBoldAtBrowserProportions",
     "<h1>One</h1><h2>Two</h2><h3>Three <code>x</code></h3><h4>Four</h4><h5>Five</h5><h6>Six</h6><p>Body</p>",
     R"(P | "One"{b size=24 family=Times New Roman}
P | "Two"{b size=18 family=Times New Roman}
P | "Three "{b size=14 family=Times New Roman} | "x"{b mono size=14 family=Courier New}
P | "Four"{b T}
P | "Five"{b size=10 family=Times New Roman}
P | "Six"{b size=8 family=Times New Roman}
P | "Body"{T}
)"},
    {"InlineFormattingLinksAndImages",
     "<p><strong>S</strong><em>E</em><kbd>K</kbd><samp>M</samp><del>D</del><s>S2</s><a name=x>anchor</a>"
     "<a href=' https://a.example/x?q=1&amp;r=2 '>link <b>bold</b></a> <img alt='alt text'><img src=x.png>"
     "<img alt=''></p>",
     R"(P | "S"{b T} | "E"{i T} | "KM"{mono size=12 family=Courier New} | "DS2"{strike T} | "anchor"{T} | "link "{link=https://a.example/x?q=1&r=2 T} | "bold"{b link=https://a.example/x?q=1&r=2 T} | " alt text\ufffc\ufffc"{T}
)"},
    {"LineBreaksStayInsideTheParagraph", "<p>one<br>  two</p><p><br></p>",
     R"(P | "one\u2028two"{T}
P | "\u2028"{T}
)"},
    {"NestedListsCarryMarkersAndFormatsByDepth",
     "<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li><li>d<ul><li>e</li></ul></li></ul>"
     "<ol start='7'><li>seven</li><li value='10'>ten</li><li>eleven</li></ol>"
     "<ol type='a'><li>x</li></ol><ul type='square'><li></li></ul>",
     R"(P lists=[1:{disc}] | "\t•\ta"{T}
P lists=[1:{disc},2:{circle}] | "\t◦\tb"{T}
P lists=[1:{disc},2:{circle},3:{square}] | "\t▪\tc"{T}
P lists=[1:{disc}] | "\t•\td"{T}
P lists=[1:{disc},2:{circle}] | "\t◦\te"{T}
P lists=[4:{decimal}.@7] | "\t7.\tseven"{T}
P lists=[4:{decimal}.@7] | "\t10.\tten"{T}
P lists=[4:{decimal}.@7] | "\t11.\televen"{T}
P lists=[5:{lower-alpha}.] | "\ta.\tx"{T}
P lists=[6:{square}] | "\t▪\t"{T}
)"},
    // One list per level of an outermost list while the format holds; numbering restarts per parent.
    {"NestedListsOfAnotherFormatAreAnotherList",
     "<ul><li>a<ol><li>x</li><li>y</li></ol></li><li>b<ol><li>z</li></ol></li><li>c<ul><li>w</li></ul></li></"
     "ul>"
     "<ul><li><p>p1</p><p>p2</p></li></ul>",
     R"(P lists=[1:{disc}] | "\t•\ta"{T}
P lists=[1:{disc},2:{decimal}.] | "\t1.\tx"{T}
P lists=[1:{disc},2:{decimal}.] | "\t2.\ty"{T}
P lists=[1:{disc}] | "\t•\tb"{T}
P lists=[1:{disc},2:{decimal}.] | "\t1.\tz"{T}
P lists=[1:{disc}] | "\t•\tc"{T}
P lists=[1:{disc},3:{circle}] | "\t◦\tw"{T}
P lists=[4:{disc}] | "\t•\tp1"{T}
P lists=[4:{disc}] | "p2"{T}
)"},
    {"TableCellsWithSpansAndHeaders",
     "<table><caption>Cap</caption><tr><th>H1</th><th>H2</th><th>H3</th></tr>"
     "<tr><td rowspan=2>tall</td><td colspan=2>wide</td></tr><tr><td>x</td><td></td></tr><tr></tr></table>",
     R"(P | "Cap"{T}
P cell=[t1 r0 c0/3] | "H1"{b T}
P cell=[t1 r0 c1/3] | "H2"{b T}
P cell=[t1 r0 c2/3] | "H3"{b T}
P cell=[t1 r1 c0/3 span=2x1] | "tall"{T}
P cell=[t1 r1 c1/3 span=1x2] | "wide"{T}
P cell=[t1 r2 c1/3] | "x"{T}
P cell=[t1 r2 c2/3]
)"},
    {"TablesInsideCellsAndListsInCells",
     "<ul><li>item<table><tbody><tr><td>outer<table><tr><td>inner</td></tr></table></td>"
     "<td><ul><li>in cell</li></ul></td></tr></tbody></table></li></ul>",
     R"(P lists=[1:{disc}] | "\t•\titem"{T}
P cell=[t1 r0 c0/2] | "outer"{T}
P cell=[t1 r0 c0/2] cell=[t2 r0 c0/1] | "inner"{T}
P lists=[2:{disc}] cell=[t1 r0 c1/2] | "\t•\tin cell"{T}
)"},
    {"PreformattedLinesArePargraphs",
     "<pre>\n  indented\n\ttab\n\nlast\n</pre><pre><code>\nafter an empty line</code></pre>",
     R"(P | "  indented"{mono size=12 family=Courier New}
P | "\ttab"{mono size=12 family=Courier New}
P
P | "last"{mono size=12 family=Courier New}
P
P | "after an empty line"{mono size=12 family=Courier New}
)"},
    {"HiddenContentIsLeftOutUnknownTagsReadThrough",
     "<html><head><title>T</title><style>p{}</style></head><body><script>x()</script><p hidden>h</p>"
     "<p style='display: none'>n</p><custom>unknown <blink>tags</blink></custom></body></html>",
     R"(P | "unknown tags"{T}
)"},
    // As a document copied from a web office suite: bold is undone by the wrapper and redone by spans.
    {"StyleAttributesOverrideElements",
     "<b style='font-weight:normal' id='docs-internal-guid-1'><span style='font-weight:700'>bold</span> "
     "<span style='font-style:italic;font-family:Consolas,monospace'>mono</span> "
     "<span style='text-decoration:line-through'>gone</span> <code "
     "style=\"font-family:'Arial'\">x</code></b>",
     R"(P | "bold"{b T} | " "{T} | "mono"{i mono size=12 family=Courier New} | " "{T} | "gone"{strike T} | " x"{T}
)"},
    {"QuotesRulesAndDefinitions",
     "<blockquote><p>q1</p><blockquote>q2</blockquote></blockquote><hr><p>after</p>"
     "<dl><dt>term</dt><dd>def</dd></dl>",
     R"(P | "q1"{T}
P | "q2"{T}
P
P | "after"{T}
P | "term"{T}
P | "def"{T}
)"},
    {"MalformedMarkupIsRepaired", "<p><b>bold<p>next</i> <td>cell</td><li>loose item",
     R"(P | "bold"{b T}
P | "next"{T}
P | "cell"{T}
P | "loose item"{T}
)"},
};

// The callback gives each instance its case name in test listings.
INSTANTIATE_TEST_SUITE_P(Cases, HTMLImport, ::testing::ValuesIn(importCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(HTMLImporter, BlockQuotesAndListsIndent)
{
    const AttributedString text =
        importHTML("<p>body</p><blockquote><ul><li>quoted item</li></ul></blockquote>");
    const auto paragraphs = text.paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(text.paragraphStyleAt(paragraphs[0].begin), nullptr);
    const auto style = text.paragraphStyleAt(paragraphs[1].begin);
    ASSERT_NE(style, nullptr);
    // 72 points is two steps of 36, one for the quote and one for the list.
    EXPECT_EQ(style->headIndent, 72.0); // one step for the quote, one for the list
}

// Rich text to Markdown removes the markers the text carries with this pattern; every marker the
// importer writes for the formats it makes must be found, and nothing of the item's text taken.
TEST(HTMLImporter, ListMarkersMatchTheConvertersMarkerPattern)
{
    // The anchored pattern takes one bullet, a hyphen, a number with an optional period or
    // parenthesis, or a single letter with either, followed by a tab and any white space.
    const Regex markerPattern("^(•|◦|▪|‣|-|\\d+[.)]?|[a-zA-Z][.)])\\t\\s*");
    const AttributedString text =
        importHTML("<ul><li>disc<ul><li>circle<ul><li>square</li></ul></li></ul></li></ul>"
                   "<ol start=9><li>nine</li><li>ten</li></ol><ol type=A><li>upper</li></ol>"
                   "<ol type=a start=2><li>lower</li></ol>");
    int items = 0;
    for (const ParagraphRange& paragraph : text.paragraphs()) {
        // Trimming drops the tab the importer writes before the marker, so the anchored pattern
        // meets the marker first.
        const std::string_view line = text::trimSpacesAndNewlines(
            std::string_view(text.string()).substr(paragraph.begin, paragraph.end - paragraph.begin));
        const std::string rest = markerPattern.replaceAll(line, "").value();
        // The line must change. What remains must be a tail of the line, so only a prefix was
        // removed, and no marker character, period or tab may be left.
        EXPECT_NE(rest, line) << "no marker found in \"" << line << "\"";
        EXPECT_TRUE(std::string_view(line).ends_with(rest)) << line;
        EXPECT_TRUE(rest.find_first_of("•◦▪.\t") == std::string::npos) << rest;
        ++items;
    }
    // Three bullet levels, two numbered items, and one item each for the upper- and lower-alpha
    // lists.
    EXPECT_EQ(items, 7);
}

TEST(HTMLImporter, HostileInputStaysBounded)
{
    // Nesting far past what the parser keeps, and spans that would make a table millions wide.
    std::string deep;
    // 100,000 unclosed nested lists; the result only has to be non-empty.
    for (int i = 0; i < 100'000; ++i)
        deep += "<ul><li>x";
    EXPECT_FALSE(importHTML(deep).empty());

    std::string wide = "<table><tr>";
    // Each colspan of 999999 would add nearly a million columns, so the column count and the last
    // cell's starting column are checked against 16384.
    for (int i = 0; i < 100; ++i)
        wide += "<td colspan=999999>c</td>";
    wide += "<td>last</td></tr></table>";
    const AttributedString table = importHTML(wide);
    const auto paragraphs = table.paragraphs();
    // One paragraph per cell: the 100 wide cells plus the last one.
    ASSERT_EQ(paragraphs.size(), 101u);
    const auto last = table.paragraphStyleAt(paragraphs.back().begin);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->textBlocks.size(), 1u);
    EXPECT_LE(last->textBlocks[0].table->numberOfColumns, 16384);
    EXPECT_LT(last->textBlocks[0].startingColumn, 16384);
}

TEST(HTMLImporter, EmptyAndTextOnlyInput)
{
    EXPECT_TRUE(importHTML("").empty());
    // Markup holding only white space imports to nothing.
    EXPECT_TRUE(importHTML("<html><body>  \n </body></html>").empty());
    // Bare text becomes one paragraph ended by LF.
    EXPECT_EQ(importHTML("plain words").string(), "plain words\n");
}

} // namespace
} // namespace brimla::rich
