/*
 * Parses HTML strings with HTMLDocument::parse and checks the tree that HTMLNode handles expose:
 * element names in lower case, attribute lookup that ignores case, repair of unclosed and stray
 * tags, script bodies kept as text, entity resolution, and the difference between parsing text and
 * parsing bytes through htmlTextFromBytes. Each test parses its own input and walks the result
 * with elements(), descendants(), childElements(), children() and parent(). Two helpers flatten
 * node lists into strings so a whole sequence compares in one assertion. The later tests feed
 * empty, malformed, referencing and oversized input and expect a document back every time, with
 * handles that still work after the document is moved.
 */
#include "convert/html/HTMLTree.h"

#include "convert/html/HTMLBytes.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace brimla {
namespace {

using namespace std::string_view_literals;

// Collects the textContent() of each node in order, so a row's cells compare as one vector; no
// nodes give an empty vector.
std::vector<std::string> textsOf(const std::vector<HTMLNode>& nodes)
{
    std::vector<std::string> texts;
    for (const HTMLNode node : nodes)
        texts.push_back(node.textContent());
    return texts;
}

// What a node's children() yields, as "<name>" for elements and the text for text nodes.
std::vector<std::string> childSummary(HTMLNode node)
{
    std::vector<std::string> summary;
    for (const HTMLNode child : node.children())
        summary.push_back(child.isElement() ? "<" + std::string(child.name()) + ">"
                                            : std::string(child.text()));
    return summary;
}

// The shape of a range copied from a spreadsheet: upper-case tags, unquoted attributes, the
// fragment comments and a void <col>, with the </tr> of the first row in lower case.
constexpr std::string_view spreadsheetFragment =
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\">\r\n<body link=\"#0563C1\" "
    "vlink=\"#954F72\">\r\n"
    "<TABLE border=0 cellpadding=0 cellspacing=0 width=128 style='border-collapse:\r\n "
    "collapse;width:96pt'>\r\n"
    "<!--StartFragment-->\r\n <col width=64 span=2 style='width:48pt'>\r\n"
    " <TR height=20 style='height:15.0pt'>\r\n"
    "  <td height=20 class=xl65 width=64 style='height:15.0pt;width:48pt'>Navn</td>\r\n"
    "  <td class=xl65 width=64 style='width:48pt'>Alder</td>\r\n </tr>\r\n"
    " <tr height=20 style='height:15.0pt'>\r\n  <td height=20 style='height:15.0pt'>\xC3\x85se</td>\r\n"
    "  <td align=right>42</td>\r\n </tr>\r\n<!--EndFragment-->\r\n</TABLE>\r\n</body>\r\n</html>";

TEST(HTMLTreeTest, ReadsASpreadsheetFragment)
{
    const HTMLDocument doc = HTMLDocument::parse(spreadsheetFragment);
    // elements("table") finds the upper-case <TABLE>, so element names are stored and matched in
    // lower case.
    const std::vector<HTMLNode> tables = doc.elements("table");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name(), "table");
    EXPECT_EQ(tables[0].attribute("width"), "128");
    // The single-quoted value keeps its CRLF and the space after it exactly as written; attribute
    // values are not normalised.
    EXPECT_EQ(tables[0].attribute("style"), "border-collapse:\r\n collapse;width:96pt");

    // Both rows are found, although the first closes with a lower-case </tr> after an upper-case
    // <TR>.
    const std::vector<HTMLNode> rows = tables[0].descendants("tr");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(textsOf(rows[0].childElements("td")), (std::vector<std::string>{"Navn", "Alder"}));
    EXPECT_EQ(textsOf(rows[1].childElements("td")), (std::vector<std::string>{"\xC3\x85se", "42"}));
    EXPECT_EQ(rows[0].childElements("td")[0].attribute("class"), "xl65");
    // Looking up "ALIGN" finds the lower-case align= in the markup, so attribute names match
    // without regard to case.
    EXPECT_EQ(rows[1].childElements("td")[1].attribute("ALIGN"), "right");
    // An absent attribute is std::nullopt, which differs from a present but empty value (see
    // download in the entity test).
    EXPECT_EQ(rows[1].childElements("td")[1].attribute("class"), std::nullopt);

    // Comments are neither children nor text.
    EXPECT_EQ(tables[0].textContent().find("Fragment"), std::string::npos);
    // Every child is an element or a text node, so the two fragment comments never surface as a
    // third kind of node.
    for (const HTMLNode child : tables[0].children())
        EXPECT_TRUE(child.isElement() || child.isText());
}

TEST(HTMLTreeTest, RepairsUnclosedAndStrayTags)
{
    // Expected repair: the second <TD> closes the first, and the three stray closing tags after b
    // add no cells. The second <tr> starts a new row, and </table> ends the open cell. Then <p>two
    // closes <p>one, and the stray </div> is dropped, so three stays inside the second paragraph.
    const HTMLDocument doc = HTMLDocument::parse("<TABLE><tr><td>a<TD>b</td></td></TD><tr><td>c</table>"
                                                 "<p>one<p>two</div>three");
    const std::vector<HTMLNode> rows = doc.elements("tr");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(textsOf(rows[0].childElements("td")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(textsOf(rows[1].childElements("td")), (std::vector<std::string>{"c"}));
    EXPECT_EQ(textsOf(doc.elements("p")), (std::vector<std::string>{"one", "twothree"}));
}

TEST(HTMLTreeTest, ScriptBodyStaysInsideTheScript)
{
    // The </td> inside the script's string literal would end the cell if the script body were read
    // as markup.
    const HTMLDocument doc = HTMLDocument::parse(
        "<table><tr><td><script>if (a < b) s = \"</td>\";</script>z</td><td>y</td></tr></table>");
    const std::vector<HTMLNode> cells = doc.elements("td");
    ASSERT_EQ(cells.size(), 2u);
    // The cell holds the script, then the text z, which shows the cell did not close inside the
    // script.
    EXPECT_EQ(childSummary(cells[0]), (std::vector<std::string>{"<script>", "z"}));
    const HTMLNode script = cells[0].firstDescendant("script");
    // The whole body, with its < comparison and the quoted </td>, is one text child.
    EXPECT_EQ(childSummary(script), (std::vector<std::string>{"if (a < b) s = \"</td>\";"}));
    EXPECT_EQ(cells[1].textContent(), "y");
}

TEST(HTMLTreeTest, ChildrenAreElementsAndTextInDocumentOrder)
{
    // The comment between </B> and <br> must not appear among the children, and the void <br>
    // takes no content, so d belongs to p.
    const HTMLDocument doc = HTMLDocument::parse("<P CLASS=x>a<B>b<i>c</i></B><!-- c --><br>d</P>");
    const HTMLNode p = doc.root().firstDescendant("p");
    ASSERT_TRUE(p);
    // children() lists only direct children: b's own text and the <i> inside it do not appear
    // here.
    EXPECT_EQ(childSummary(p), (std::vector<std::string>{"a", "<b>", "<br>", "d"}));
    // textContent() joins all descendant text in document order: a, then b and c from inside <b>,
    // then d.
    EXPECT_EQ(p.textContent(), "abcd");

    std::vector<std::string_view> elementNames;
    for (const HTMLNode child : p.childElements())
        elementNames.push_back(child.name());
    EXPECT_EQ(elementNames, (std::vector<std::string_view>{"b", "br"}));
    // last() gives the final node of a range; on the empty range of <br> it gives a null handle
    // rather than failing.
    EXPECT_EQ(p.children().last().text(), "d");
    EXPECT_EQ(p.childElements().last().name(), "br");
    EXPECT_TRUE(p.firstDescendant("br").children().empty());
    EXPECT_TRUE(p.firstDescendant("br").children().last().isNull());

    // Descendants in document order, not counting the node itself.
    const HTMLDocument nested =
        HTMLDocument::parse("<div id=1><div id=2><div id=3></div></div><div id=4></div></div>");
    std::vector<std::string> ids;
    // The search starts from the outer div (id 1), so the ids begin at 2; the order 2, 3, 4 is a
    // depth-first, pre-order walk.
    for (const HTMLNode div : nested.root().firstDescendant("div").descendants("div"))
        ids.push_back(div.attribute("id").value_or(""));
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "3", "4"}));
}

TEST(HTMLTreeTest, ParentsLeadUpToTheDocument)
{
    // The bare table is wrapped in implied html and body elements, which the chain below shows.
    const HTMLDocument doc = HTMLDocument::parse("<table><tr><td>x</td></tr></table>");
    std::vector<std::string_view> chain;
    HTMLNode node = doc.root().firstDescendant("td");
    // The loop stops at the document node or at a null handle; the document node itself is never
    // pushed.
    for (; node && !node.isDocument(); node = node.parent())
        chain.push_back(node.name());
    EXPECT_EQ(chain, (std::vector<std::string_view>{"td", "tr", "table", "body", "html"}));
    // After the loop, node is the root, whose parent is null and whose name is empty.
    EXPECT_EQ(node, doc.root());
    EXPECT_TRUE(doc.root().parent().isNull());
    EXPECT_EQ(doc.root().name(), "");
}

TEST(HTMLTreeTest, ResolvesEntitiesInTextAndAttributes)
{
    // Covers named entities, hexadecimal and decimal references to the same code point, an escaped
    // tag that must stay text, and an unknown entity that is kept as written.
    const HTMLDocument doc = HTMLDocument::parse(
        "<p title='&quot;R&amp;D&quot;'>Tom &amp; Jerry&nbsp;&#x2603;&#9731;&lt;td&gt; &copy; &bogus;</p>"
        "<a href=?a=1&amp;b=2 download>x</a>");
    const HTMLNode p = doc.root().firstDescendant("p");
    // &nbsp; becomes U+00A0, not a plain space, and &lt;td&gt; comes out as literal text rather
    // than an element.
    EXPECT_EQ(p.textContent(), "Tom & Jerry\u00A0\u2603\u2603<td> \u00A9 &bogus;");
    EXPECT_EQ(p.attribute("title"), "\"R&D\"");
    const HTMLNode a = doc.root().firstDescendant("a");
    // The unquoted href value has its &amp; resolved as well.
    EXPECT_EQ(a.attribute("href"), "?a=1&b=2");
    // A bare attribute with no value reads as an empty string, not as nullopt.
    EXPECT_EQ(a.attribute("download"), "");
}

TEST(HTMLTreeTest, PrefixedNamesHaveALocalName)
{
    // Word writes <o:p> inside its paragraphs, and Excel x:num on its cells.
    const HTMLDocument doc = HTMLDocument::parse("<p class=MsoNormal>Hei<O:P></O:P><td x:num=42>");
    EXPECT_EQ(doc.root().firstDescendant("td").attribute("x:num"), "42");
    // <O:P> is found under its local name "p", so there are two paragraphs, with the second nested
    // inside the first rather than closing it.
    const std::vector<HTMLNode> paragraphs = doc.elements("p");
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[1].parent(), paragraphs[0]);
}

// Text is decoded once: what the document declares applies to bytes, never to text.
TEST(HTMLTreeTest, TextIsReadAsUTF8AndBytesAsTheyDeclare)
{
    // Each input is parsed twice, once as text and once through htmlTextFromBytes, and each result
    // has its own expected last paragraph.
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view fromText;  // the last paragraph's text, parsed as text
        std::string_view fromBytes; // and parsed as bytes
    };
    const Case cases[] = {
        {"plain UTF-8", "<p>bl\u00E5b\u00E6r \u65E5\u672C</p>", "bl\u00E5b\u00E6r \u65E5\u672C",
         "bl\u00E5b\u00E6r \u65E5\u672C"},
        {"byte-order mark and terminator", "\xEF\xBB\xBF<p>\xC3\xB8</p>\0\0"sv, "\u00F8", "\u00F8"},
        {"a bad byte is replaced and spoils nothing after it", "<p>\xC3\xB8</p><p>a\xFF\xC3\xB8</p>",
         "a\uFFFD\u00F8", "a\uFFFD\u00F8"},
        {"text under a legacy meta charset", "<meta charset=\"windows-1252\"><p>Troms\u00F8</p>",
         "Troms\u00F8", "Troms\u00C3\u00B8"},
        {"meta charset", "<meta charset=\"windows-1252\"><p>\xF8\x80</p>", "\uFFFD\uFFFD", "\u00F8\u20AC"},
        {"http-equiv", "<meta http-equiv=Content-Type content='text/html; charset=ISO-8859-1'><p>\xF8</p>",
         "\uFFFD", "\u00F8"},
        {"meta says UTF-8", "<meta charset='utf-8'><p>\xC3\xB8</p>", "\u00F8", "\u00F8"},
        {"meta says UTF-16 of ASCII text", "<meta charset=utf-16><p>\xC3\xB8</p>", "\u00F8", "\u00F8"},
        {"UTF-16 with byte-order mark", "\xFF\xFE<\0p\0>\0\xF8\0<\0/\0p\0>\0"sv, "", "\u00F8"},
        {"UTF-16BE with byte-order mark", "\xFE\xFF\0<\0p\0>\x65\xE5"sv, "", "\u65E5"},
    };
    // In the legacy meta case, parsing as text keeps ø. Parsing as bytes applies windows-1252, so
    // each of the two UTF-8 bytes of ø becomes a character of its own.
    for (const Case& c : cases) {
        const std::pair<std::string_view, HTMLDocument> documents[] = {
            {c.fromText, HTMLDocument::parse(c.input)},
            {c.fromBytes, HTMLDocument::parse(htmlTextFromBytes(c.input))},
        };
        for (const auto& [expected, document] : documents) {
            const std::vector<HTMLNode> paragraphs = document.elements("p");
            // The elements() call above still parses and walks the tree for the skipped cases.
            if (expected.empty())
                continue; // UTF-16 bytes are not text
            // An ASSERT inside the loop ends the whole test at the first case with no paragraph.
            ASSERT_FALSE(paragraphs.empty()) << c.name;
            EXPECT_EQ(paragraphs.back().textContent(), expected) << c.name;
        }
    }
}

TEST(HTMLTreeTest, AnyInputGivesADocument)
{
    // The sv literals carry their full length, so the embedded NUL and the lone byte-order marks
    // are part of the input.
    const std::string_view inputs[] = {""sv,
                                       "\0"sv,
                                       " \n\t "sv,
                                       "<"sv,
                                       "</p>"sv,
                                       "<!--"sv,
                                       "\xFF\xFE"sv,
                                       "\xEF\xBB\xBF"sv,
                                       "<p a=\"unterminated>x"sv,
                                       "<<>><!DOCTYPE"sv,
                                       "\x80\x81\xFE"sv};
    for (const std::string_view input : inputs) {
        const HTMLDocument doc = HTMLDocument::parse(input);
        // The root is a document node even when nothing was parsed, so callers never receive a
        // null root.
        EXPECT_TRUE(doc.root().isDocument()) << input;
        EXPECT_TRUE(doc.elements("td").empty()) << input;
    }
    // Empty input gives a root with no children: no implied html or body is created for it.
    EXPECT_TRUE(HTMLDocument::parse("").root().children().empty());
}

TEST(HTMLTreeTest, NullHandleAnswersEmpty)
{
    // A default-constructed handle is the null handle.
    const HTMLNode null;
    EXPECT_FALSE(null);
    // A null handle is none of the three kinds, and every query below answers empty instead of
    // failing, so lookups can be chained without checking each step.
    EXPECT_FALSE(null.isElement() || null.isText() || null.isDocument());
    EXPECT_EQ(null.name(), "");
    EXPECT_EQ(null.attribute("x"), std::nullopt);
    EXPECT_EQ(null.textContent(), "");
    EXPECT_TRUE(null.parent().isNull());
    EXPECT_TRUE(null.children().empty());
    EXPECT_TRUE(null.descendants("p").empty());
}

TEST(HTMLTreeTest, HandlesSurviveMovingTheDocument)
{
    // The handle p is taken before the move; it must equal a handle fetched from second and still
    // read its text.
    HTMLDocument first = HTMLDocument::parse("<p>kept</p>");
    const HTMLNode p = first.root().firstDescendant("p");
    const HTMLDocument second = std::move(first);
    EXPECT_EQ(second.root().firstDescendant("p"), p);
    EXPECT_EQ(p.textContent(), "kept");
}

TEST(HTMLTreeTest, LoadsNothingTheDocumentReferences)
{
    const test::TempDir dir;
    test::writeFile(dir / "outside.dtd", "<!ENTITY secret \"SECRET-FROM-DISK\">");
    test::writeFile(dir / "outside.html", "<p>SECRET-FROM-DISK</p>");
    const std::string path = (dir / "outside.dtd").string();
    const std::string html = "<!DOCTYPE html SYSTEM \"file://" + path +
                             "\" [<!ENTITY inner SYSTEM \"file://" + (dir / "outside.html").string() +
                             "\">]><p>&secret;&inner;</p><iframe src=\"file://" +
                             (dir / "outside.html").string() + "\"></iframe>";
    const HTMLDocument doc = HTMLDocument::parse(html);
    // The whole document's text is searched, so the marker appearing anywhere fails the test.
    EXPECT_EQ(doc.root().textContent().find("SECRET-FROM-DISK"), std::string::npos);
}

TEST(HTMLTreeTest, HostileShapesStayBounded)
{
    // One tag with a million attributes: the first ones and everything after the tag survive.
    std::string manyAttributes = "<p";
    // Names run from a0 to a999999, each valued with its own index, so any kept attribute can be
    // checked against its number.
    for (int i = 0; i < 1'000'000; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    manyAttributes += ">after</p><td>cell</td>";
    const HTMLDocument wide = HTMLDocument::parse(manyAttributes);
    const HTMLNode p = wide.root().firstDescendant("p");
    ASSERT_TRUE(p);
    // Only the earliest attributes must survive; a99 shows that at least the first hundred are
    // kept.
    EXPECT_EQ(p.attribute("a0"), "0");
    EXPECT_EQ(p.attribute("a99"), "99");
    // Text after the oversized tag is still parsed into the element.
    EXPECT_EQ(p.textContent(), "after");

    // A million nested elements: libxml2's depth limit stops the tree, and walking and freeing
    // what is left uses no recursion.
    std::string deep;
    // Nothing is ever closed, so each repetition adds two levels.
    for (int i = 0; i < 1'000'000; ++i)
        deep += "<div><span>";
    const HTMLDocument nested = HTMLDocument::parse(deep);
    const std::vector<HTMLNode> divs = nested.elements("div");
    EXPECT_FALSE(divs.empty());
    // Fewer than a million divs shows that the depth limit cut the tree; at least one must remain.
    EXPECT_LT(divs.size(), 1'000'000u);
    // The input has no text at all, so the kept tree has none either.
    EXPECT_EQ(nested.root().textContent(), "");
}

} // namespace
} // namespace brimla
