// MarkdownToHTML: every example of tests/data/markdown/examples.md (the file's introduction
// describes its format), the three entry points, and hostile inputs whose results must come out
// whole: nesting far deeper than a call stack allows, and the inputs that are quadratic for a
// search from every opener.

#include "convert/markdown/MarkdownToHTML.h"

#include "support/ExampleFile.h"
#include "support/Files.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace brimla {
namespace {

// Resolved once at static initialization through the test support's data path.
const std::filesystem::path examplesPath = test::dataFile("markdown/examples.md");

struct Example : test::ExamplePlace {
    std::string markdown;
    std::string html;
};

// Problems are collected instead of failing, so a bad example shows up in EveryExampleIsWellFormed
// rather than breaking instantiation. An example is skipped if its fence carries extra words, is
// unclosed, or lacks exactly two sections split by ".".
test::Examples<Example> loadExamples()
{
    test::Examples<Example> file;
    // "→" stands for a TAB and "{U+XXXX}" for that scalar.
    const test::Markers markers{.tab = true, .scalar = true};
    for (const test::RawExample& raw : test::readExamples(examplesPath, file.errors)) {
        const std::string where = "example at line " + std::to_string(raw.place.line);
        if (!raw.words.empty()) {
            file.errors.push_back(where + ": the opening fence says more than \"example\"");
            continue;
        }
        if (!raw.closed || raw.sections.size() != 2) {
            file.errors.push_back(where + ": expected Markdown, \".\" and HTML inside a closed fence");
            continue;
        }
        file.examples.push_back({raw.place, test::decodeMarkers(raw.sections[0], markers),
                                 test::decodeMarkers(raw.sections[1], markers)});
    }
    return file;
}

const test::Examples<Example>& examples()
{
    // Static, so the file is read once and shared by the instantiation and the well-formedness
    // test.
    static const test::Examples<Example> file = loadExamples();
    return file;
}

class MarkdownExamplesTest : public testing::TestWithParam<Example> {};

TEST_P(MarkdownExamplesTest, ConvertsToTheExpectedHTML)
{
    const Example& example = GetParam();
    SCOPED_TRACE(testing::Message() << example << ": " << example.heading);
    EXPECT_EQ(MarkdownToHTML::convert(example.markdown), example.html);
}

INSTANTIATE_TEST_SUITE_P(Examples, MarkdownExamplesTest, testing::ValuesIn(examples().examples),
                         test::exampleTestName<Example>);

TEST(MarkdownExamplesFileTest, EveryExampleIsWellFormed)
{
    EXPECT_EQ(examples().errors, std::vector<std::string>());
    // Guards against a file that parses into few examples and would pass almost vacuously.
    EXPECT_GT(examples().examples.size(), 40u);
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    // Reserving up front avoids repeated growth when building 100,000 pieces.
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(MarkdownToHTMLTest, BlocksAreTheTopLevelBlocksInOrder)
{
    const std::vector<std::string> lines = {"# Title", "",    "> quoted", "> > deeper",
                                            "",        "- a", "  - b",    "text"};
    const std::vector<std::string> blocks = MarkdownToHTML::blocks(lines);
    EXPECT_EQ(blocks, (std::vector<std::string>{
                          "<h1>Title</h1>",
                          "<blockquote><p>quoted</p>\n<blockquote><p>deeper</p></blockquote></blockquote>",
                          "<ul><li>a<ul><li>b</li></ul></li></ul>",
                          "<p>text</p>",
                      }));

    // Joining with CRLF checks that convert splits lines on "\r\n" and that it joins the blocks
    // with "\n".
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\r\n";
    std::string html;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        html += (i ? "\n" : "") + blocks[i];
    EXPECT_EQ(MarkdownToHTML::convert(joined), html);
    EXPECT_EQ(MarkdownToHTML::blocks({}), std::vector<std::string>());
}

TEST(MarkdownToHTMLTest, InlineHTMLConvertsOneLine)
{
    EXPECT_EQ(MarkdownToHTML::inlineHTML("**a** <b> [x](y)"),
              "<strong>a</strong> &lt;b&gt; <a href=\"y\">x</a>");
    EXPECT_EQ(MarkdownToHTML::inlineHTML(""), "");
}

TEST(MarkdownToHTMLTest, IllFormedUTF8ReadsAsReplacementCharacters)
{
    // Each ill-formed sequence reads as one U+FFFD, and the truncated "\xC3" before '*' still lets
    // the emphasis close.
    EXPECT_EQ(MarkdownToHTML::convert("a\xFF*b\xC3*"), "<p>a\uFFFD<em>b\uFFFD</em></p>");
    EXPECT_EQ(MarkdownToHTML::blocks({"# \xE2\x80"}), std::vector<std::string>{"<h1>\uFFFD</h1>"});
    EXPECT_EQ(MarkdownToHTML::inlineHTML("\xF0\x9F"), "\uFFFD");
}

// Whatever the input, every "<" of the output starts one of the converter's own tags.
TEST(MarkdownToHTMLTest, NoMarkupOfTheInputReachesTheOutput)
{
    const std::vector<std::string> pieces = {
        "<",       ">",       "<b>",   "</b>", "<br>",  "<script>",   "<a@b.c>", "<x:y>",
        "<\u0301", "\u0600<", "&",     "\"",   "[",     "](u)",       "![",      "*",
        "_",       "`",       "~~",    "\\",   " ",     "\n",         "\n\n",    "# ",
        "> ",      "- ",      "| a |", "|-|",  "```\n", "http://x/<", "a",       "\u00E9"};
    const std::vector<std::string> tags = {
        "<h",       "</h",        "<p>",      "</p>",        "<br>",         "<hr>",          "<ul>",
        "</ul>",    "<ol>",       "</ol>",    "<li>",        "</li>",        "<em>",          "</em>",
        "<strong>", "</strong>",  "<del>",    "</del>",      "<code>",       "</code>",       "<pre>",
        "</pre>",   "<a href=\"", "</a>",     "<img src=\"", "<blockquote>", "</blockquote>", "<table>",
        "</table>", "<thead>",    "</thead>", "<tbody>",     "</tbody>",     "<tr>",          "</tr>",
        "<th>",     "</th>",      "<td>",     "</td>"};
    std::mt19937 random(11);
    for (int round = 0; round < 5000; ++round) {
        std::string markdown;
        for (int i = std::uniform_int_distribution<int>(1, 30)(random); i > 0; --i)
            markdown += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        const std::string html = MarkdownToHTML::convert(markdown);
        // Every '<' of the output must begin one of the listed tags; "<h" and "</h" cover all
        // heading levels.
        for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
            bool known = false;
            for (const std::string& tag : tags)
                known = known || html.compare(at, tag.size(), tag) == 0;
            ASSERT_TRUE(known) << "Markdown:\n" << markdown << "\nHTML:\n" << html;
        }
    }
}

TEST(MarkdownToHTMLTest, DeeplyNestedLinksAndQuotesComeOutWhole)
{
    // At depth 100,000, recursion with one call frame per level would risk overflowing the call
    // stack.
    constexpr std::size_t depth = 100'000;
    EXPECT_EQ(MarkdownToHTML::inlineHTML(repeated("[", depth) + "x" + repeated("](u)", depth)),
              repeated("<a href=\"u\">", depth) + "x" + repeated("</a>", depth));
    EXPECT_EQ(MarkdownToHTML::convert(repeated(">", depth) + " x"),
              repeated("<blockquote>", depth) + "<p>x</p>" + repeated("</blockquote>", depth));
}

TEST(MarkdownToHTMLTest, DeeplyNestedListComesOutWhole)
{
    constexpr std::size_t depth = 2'000; // each level is one space deeper: 2 MB of Markdown
    std::string markdown;
    std::string html;
    for (std::size_t level = 0; level < depth; ++level) {
        // Each line is indented one space more than the one before, so each item nests in the
        // previous one.
        markdown += std::string(level, ' ') + "- x\n";
        html += "<ul><li>x";
    }
    for (std::size_t level = 0; level < depth; ++level)
        html += "</li></ul>";
    EXPECT_EQ(MarkdownToHTML::convert(markdown), html);
}

// Each of these has no match for any opener, so a search from every opener would cover the rest of
// the line each time; the whole line comes back as text.
TEST(MarkdownToHTMLTest, UnmatchedOpenersAreText)
{
    const std::string emphasis = repeated("*a **a ", 100'000);
    EXPECT_EQ(MarkdownToHTML::inlineHTML(emphasis), emphasis);
    const std::string underscores = repeated("_a __a ~~a ", 100'000);
    EXPECT_EQ(MarkdownToHTML::inlineHTML(underscores), underscores);
    const std::string brackets = repeated("[", 100'000) + repeated("](", 100'000);
    EXPECT_EQ(MarkdownToHTML::inlineHTML(brackets), brackets);
    std::string backticks;
    // Runs of lengths 1 to 500 are all different, so none closes another.
    for (std::size_t length = 1; length <= 500; ++length)
        backticks += std::string(length, '`') + "a";
    EXPECT_EQ(MarkdownToHTML::inlineHTML(backticks), backticks);
    // One run of 100,000 backticks with no closer of the same length.
    const std::string longRun(100'000, '`');
    EXPECT_EQ(MarkdownToHTML::inlineHTML(longRun + "a"), longRun + "a");
}

} // namespace
} // namespace brimla
