// MarkdownToHTML: every example of tests/data/markdown/examples.md (the file's introduction
// describes its format), the three entry points, and hostile inputs whose results must come out
// whole: nesting far deeper than a call stack allows, and the inputs that are quadratic for a
// search from every opener.

#include "convert/MarkdownToHTML.h"

#include "base/Text.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace brimla {
namespace {

// The path starts from BRIMLA_SOURCE_DIR, which the build has to define, so the examples are found
// in the source tree whatever directory the tests run from.
const std::string examplesPath = std::string(BRIMLA_SOURCE_DIR) + "/tests/data/markdown/examples.md";
// An example opens with a line of exactly 32 backticks and " example", and closes with a line of
// exactly 32 backticks. Shorter backtick runs are plain content, so examples can hold code fences
// of their own.
const std::string fence(32, '`');

// line is the 1-based line of the opening fence and heading the text of the last "#" line above
// it. markdown and html are already decoded.
struct Example {
    int line = 0;
    std::string heading;
    std::string markdown;
    std::string html;
};

// gtest calls PrintTo to show a parameter; printing only the line number keeps the example's whole
// text out of failure output.
void PrintTo(const Example& example, std::ostream* out)
{
    *out << "examples.md line " << example.line;
}

// Problems are stored as strings rather than stopping the load, so one malformed example fails
// EveryExampleIsWellFormed while every good one still runs as its own test.
struct ExampleFile {
    std::vector<Example> examples;
    std::vector<std::string> errors;
};

// "→" stands for a TAB and "{U+XXXX}" for that scalar.
std::string decodeMarkers(const std::string& encoded)
{
    std::string out;
    for (std::size_t i = 0; i < encoded.size();) {
        // "→" is three bytes in UTF-8, hence the 3 in both the compare and the step. For example,
        // "a→b" becomes "a\tb".
        if (encoded.compare(i, 3, "\u2192") == 0) {
            out += '\t';
            i += 3;
        } else if (encoded.compare(i, 3, "{U+") == 0 && encoded.find('}', i) != std::string::npos) {
            const std::size_t close = encoded.find('}', i);
            // The text between "{U+" and "}" is read as hexadecimal and appended as UTF-8, so
            // "{U+00E9}" gives 0xE9, written as the bytes C3 A9.
            text::appendUtf8(
                out, static_cast<char32_t>(std::stoul(encoded.substr(i + 3, close - i - 3), nullptr, 16)));
            i = close + 1;
        } else {
            out += encoded[i++];
        }
    }
    return out;
}

ExampleFile loadExamples()
{
    ExampleFile file;
    // If the file is missing, this records an error and the loop below reads nothing. The list of
    // examples stays empty, and the count check fails as well.
    std::ifstream stream(examplesPath, std::ios::binary);
    if (!stream)
        file.errors.push_back("cannot read " + examplesPath);
    std::string line;
    // heading carries over from one example to the next until another "#" line appears, so every
    // example under one heading shares it. Lines inside an example are read by the inner loop and
    // never change it.
    std::string heading;
    int number = 0;
    while (std::getline(stream, line)) {
        ++number;
        if (line.starts_with("#"))
            heading = line.substr(line.find_first_not_of("# "));
        // The comparison is exact, so a line with trailing spaces or more words after "example" is
        // ordinary text and its block is skipped.
        if (line != fence + " example")
            continue;
        Example example{number, heading, {}, {}};
        // sections[0] collects the Markdown, and each "." line starts a new section. A well-formed
        // example therefore ends with exactly two sections: Markdown, then HTML.
        std::vector<std::string> sections(1);
        // started records whether a section has a line yet. Lines are joined with "\n" between
        // them but none before the first, and an empty line still counts. For example, "a", "" and
        // "b" give "a\n\nb".
        std::vector<bool> started(1, false);
        bool closed = false;
        // The inner loop shares the stream and the counter with the outer loop, so after the
        // closing fence the outer loop goes on from the next line with correct numbering.
        while (std::getline(stream, line)) {
            ++number;
            if (line == fence) {
                closed = true;
                break;
            }
            if (line == ".") {
                sections.emplace_back();
                started.push_back(false);
                continue;
            }
            sections.back() += (started.back() ? "\n" : "") + line;
            started.back() = true;
        }
        // An unclosed fence also uses up the rest of the file, so any examples after it are never
        // seen.
        if (!closed || sections.size() != 2) {
            file.errors.push_back("example at line " + std::to_string(example.line) +
                                  ": expected Markdown, \".\" and HTML inside a closed fence");
            continue;
        }
        // Markers are decoded only after the split, so a decoded newline becomes content instead
        // of being taken as a "." line or a fence.
        example.markdown = decodeMarkers(sections[0]);
        example.html = decodeMarkers(sections[1]);
        file.examples.push_back(example);
    }
    return file;
}

const ExampleFile& examples()
{
    // The function-local static parses the file once. The parameter list and the well-formedness
    // test share that one result.
    static const ExampleFile file = loadExamples();
    return file;
}

class MarkdownExamplesTest : public testing::TestWithParam<Example> {};

TEST_P(MarkdownExamplesTest, ConvertsToTheExpectedHTML)
{
    const Example& example = GetParam();
    // SCOPED_TRACE adds the line and heading to every failure reported in this test.
    SCOPED_TRACE("examples.md line " + std::to_string(example.line) + ": " + example.heading);
    EXPECT_EQ(MarkdownToHTML::convert(example.markdown), example.html);
}

std::string exampleName(const testing::TestParamInfo<Example>& info)
{
    std::string name = "line" + std::to_string(info.param.line) + "_";
    for (char c : info.param.heading) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (name.back() != '_')
            name += '_';
    }
    // This trims trailing underscores, including the one after the number when the heading has no
    // letters or digits: "line7_" becomes "line7". It stops at the last digit, so the name never
    // empties.
    while (name.back() == '_')
        name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, MarkdownExamplesTest, testing::ValuesIn(examples().examples), exampleName);

TEST(MarkdownExamplesFileTest, EveryExampleIsWellFormed)
{
    // Comparing with an empty vector makes a failure print every recorded error.
    EXPECT_EQ(examples().errors, std::vector<std::string>());
    // The lower bound catches a file that reads but yields few examples, for example one whose
    // fences no longer match the 32-backtick form.
    EXPECT_GT(examples().examples.size(), 40u);
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(MarkdownToHTMLTest, BlocksAreTheTopLevelBlocksInOrder)
{
    const std::vector<std::string> lines = {"# Title", "",    "> quoted", "> > deeper",
                                            "",        "- a", "  - b",    "text"};
    // blocks takes lines without line ends and returns one string per top-level block. Blank lines
    // only separate blocks, and nested quotes and lists stay inside their top-level block.
    const std::vector<std::string> blocks = MarkdownToHTML::blocks(lines);
    EXPECT_EQ(blocks, (std::vector<std::string>{
                          "<h1>Title</h1>",
                          "<blockquote><p>quoted</p>\n<blockquote><p>deeper</p></blockquote></blockquote>",
                          "<ul><li>a<ul><li>b</li></ul></li></ul>",
                          "<p>text</p>",
                      }));

    // Joining with "\r\n", including after the last line, checks that convert accepts CRLF line
    // ends and equals the blocks joined by "\n".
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
    // Raw markup in the input is escaped, so "<b>" comes out as "&lt;b&gt;", not as a tag.
    EXPECT_EQ(MarkdownToHTML::inlineHTML("**a** <b> [x](y)"),
              "<strong>a</strong> &lt;b&gt; <a href=\"y\">x</a>");
    EXPECT_EQ(MarkdownToHTML::inlineHTML(""), "");
}

TEST(MarkdownToHTMLTest, IllFormedUtf8ReadsAsReplacementCharacters)
{
    // Each ill-formed UTF-8 sequence becomes one U+FFFD. "\xFF" is never valid, and "\xC3" lacks
    // its continuation byte, yet the "*" after it still closes the emphasis.
    EXPECT_EQ(MarkdownToHTML::convert("a\xFF*b\xC3*"), "<p>a\uFFFD<em>b\uFFFD</em></p>");
    EXPECT_EQ(MarkdownToHTML::blocks({"# \xE2\x80"}), std::vector<std::string>{"<h1>\uFFFD</h1>"});
    EXPECT_EQ(MarkdownToHTML::inlineHTML("\xF0\x9F"), "\uFFFD");
}

// Whatever the input, every "<" of the output starts one of the converter's own tags.
TEST(MarkdownToHTMLTest, NoMarkupOfTheInputReachesTheOutput)
{
    // The pieces combine raw tags, autolink-like text, entity and quote characters, escapes and
    // every block marker, so random joins reach many parser paths.
    const std::vector<std::string> pieces = {
        "<",       ">",       "<b>",   "</b>", "<br>",  "<script>",   "<a@b.c>", "<x:y>",
        "<\u0301", "\u0600<", "&",     "\"",   "[",     "](u)",       "![",      "*",
        "_",       "`",       "~~",    "\\",   " ",     "\n",         "\n\n",    "# ",
        "> ",      "- ",      "| a |", "|-|",  "```\n", "http://x/<", "a",       "\u00E9"};
    // Headings, links and images are listed only by their prefix, because a level digit or an
    // attribute value follows it.
    const std::vector<std::string> tags = {
        "<h",       "</h",        "<p>",      "</p>",        "<br>",         "<hr>",          "<ul>",
        "</ul>",    "<ol>",       "</ol>",    "<li>",        "</li>",        "<em>",          "</em>",
        "<strong>", "</strong>",  "<del>",    "</del>",      "<code>",       "</code>",       "<pre>",
        "</pre>",   "<a href=\"", "</a>",     "<img src=\"", "<blockquote>", "</blockquote>", "<table>",
        "</table>", "<thead>",    "</thead>", "<tbody>",     "</tbody>",     "<tr>",          "</tr>",
        "<th>",     "</th>",      "<td>",     "</td>"};
    // The fixed seed makes every run produce the same 5000 inputs, so a failure reproduces.
    std::mt19937 random(11);
    for (int round = 0; round < 5000; ++round) {
        std::string markdown;
        // Each input has 1 to 30 pieces, each drawn uniformly from the list.
        for (int i = std::uniform_int_distribution<int>(1, 30)(random); i > 0; --i)
            markdown += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        const std::string html = MarkdownToHTML::convert(markdown);
        // Every "<" in the output has to begin a listed tag. Escaped input appears as "&lt;" and
        // so is never checked.
        for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
            bool known = false;
            for (const std::string& tag : tags)
                known = known || html.compare(at, tag.size(), tag) == 0;
            // ASSERT ends the test at the first unknown "<", printing both the input and the
            // output.
            ASSERT_TRUE(known) << "Markdown:\n" << markdown << "\nHTML:\n" << html;
        }
    }
}

TEST(MarkdownToHTMLTest, DeeplyNestedLinksAndQuotesComeOutWhole)
{
    constexpr std::size_t depth = 100'000;
    // Both sides are compared whole, so a dropped level or a truncated result fails.
    EXPECT_EQ(MarkdownToHTML::inlineHTML(repeated("[", depth) + "x" + repeated("](u)", depth)),
              repeated("<a href=\"u\">", depth) + "x" + repeated("</a>", depth));
    // Each ">" opens one more quote level, even with no space between them.
    EXPECT_EQ(MarkdownToHTML::convert(repeated(">", depth) + " x"),
              repeated("<blockquote>", depth) + "<p>x</p>" + repeated("</blockquote>", depth));
}

TEST(MarkdownToHTMLTest, DeeplyNestedListComesOutWhole)
{
    constexpr std::size_t depth = 2'000; // each level is one space deeper: 2 MB of Markdown
    std::string markdown;
    std::string html;
    for (std::size_t level = 0; level < depth; ++level) {
        // Level n is indented by n spaces, one column deeper than the item before, so each item
        // nests inside the previous one.
        markdown += std::string(level, ' ') + "- x\n";
        html += "<ul><li>x";
    }
    // All closings come after all openings, in reverse order of nesting.
    for (std::size_t level = 0; level < depth; ++level)
        html += "</li></ul>";
    EXPECT_EQ(MarkdownToHTML::convert(markdown), html);
}

// Each of these has no match for any opener, so a search from every opener would cover the rest of
// the line each time; the whole line comes back as text.
TEST(MarkdownToHTMLTest, UnmatchedOpenersAreText)
{
    const std::string emphasis = repeated("*a **a ", 100'000);
    // The result must equal the input exactly. The input holds no "<", ">", "&" or quote, so
    // escaping would not change it.
    EXPECT_EQ(MarkdownToHTML::inlineHTML(emphasis), emphasis);
    const std::string underscores = repeated("_a __a ~~a ", 100'000);
    EXPECT_EQ(MarkdownToHTML::inlineHTML(underscores), underscores);
    const std::string brackets = repeated("[", 100'000) + repeated("](", 100'000);
    EXPECT_EQ(MarkdownToHTML::inlineHTML(brackets), brackets);
    std::string backticks;
    // This gives runs of 1 to 500 backticks, every length different, so no run has a closer of
    // equal length. That makes about 125 000 backticks in all.
    for (std::size_t length = 1; length <= 500; ++length)
        backticks += std::string(length, '`') + "a";
    EXPECT_EQ(MarkdownToHTML::inlineHTML(backticks), backticks);
    // A single run of 100 000 backticks has nothing after it to close it.
    const std::string longRun(100'000, '`');
    EXPECT_EQ(MarkdownToHTML::inlineHTML(longRun + "a"), longRun + "a");
}

} // namespace
} // namespace brimla
