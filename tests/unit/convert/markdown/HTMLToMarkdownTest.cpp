// Runs every example of tests/data/html-to-markdown/examples.md (the file's introduction describes
// its format), then hostile and untidy input.

#include "convert/markdown/HTMLToMarkdown.h"

#include "convert/html/HTMLTree.h"
#include "support/ExampleFile.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimla {
namespace {

const std::filesystem::path dataFolder = test::dataFile("html-to-markdown");

struct Example : test::ExamplePlace {
    std::string html;
    std::string markdown;
};

test::Examples<Example> loadExamples()
{
    test::Examples<Example> file;
    // "␣" stands for a space and "{U+XXXX}" for that scalar, so invisible characters show.
    const test::Markers markers{.visibleSpace = true, .scalar = true};
    for (const test::RawExample& raw : test::readExamples(dataFolder / "examples.md", file.errors)) {
        const std::string where = "example at line " + std::to_string(raw.place.line);
        if (raw.words.empty() || raw.words[0] != "html" || raw.words.size() > 2) {
            file.errors.push_back(where + ": of unknown kind");
            continue;
        }
        if (!raw.closed || raw.sections.size() != 2) {
            file.errors.push_back(where + ": unclosed, or not input and Markdown");
            continue;
        }
        std::string html;
        if (raw.words.size() == 2) {
            const std::string& fixture = raw.words[1];
            html = test::readFile(dataFolder / fixture);
            if (html.empty() || !raw.sections[0].empty()) {
                file.errors.push_back(where + ": cannot read " + fixture + ", or input given twice");
                continue;
            }
        } else {
            html = test::decodeMarkers(raw.sections[0], markers);
        }
        file.examples.push_back({raw.place, html, test::decodeMarkers(raw.sections[1], markers)});
    }
    return file;
}

const test::Examples<Example>& examples()
{
    static const test::Examples<Example> file = loadExamples();
    return file;
}

std::string toMarkdown(std::string_view html)
{
    return HTMLToMarkdown::convert(HTMLDocument::parse(html));
}

class HTMLToMarkdownExamples : public testing::TestWithParam<Example> {};

TEST_P(HTMLToMarkdownExamples, Converts)
{
    const Example& example = GetParam();
    SCOPED_TRACE(testing::Message() << example << ": " << example.heading);
    EXPECT_EQ(toMarkdown(example.html), example.markdown);
}

INSTANTIATE_TEST_SUITE_P(Examples, HTMLToMarkdownExamples, testing::ValuesIn(examples().examples),
                         test::exampleTestName<Example>);

TEST(HTMLToMarkdownExamplesFile, EveryExampleIsWellFormed)
{
    EXPECT_EQ(examples().errors, std::vector<std::string>());
    EXPECT_GT(examples().examples.size(), 0u);
}

TEST(HTMLToMarkdown, TakesUntidyClipboardHTMLInStride)
{
    using namespace std::string_literals;
    // LibreOffice ends its HTML with a NUL byte; a browser's fragment names no character set.
    EXPECT_EQ(toMarkdown("<h1>Bl\xC3\xA5\x62\xC3\xA6r</h1><p><b>s\xC3\xB8t</b></p>\0"s),
              "# Blåbær\n\n**søt**");
    EXPECT_EQ(toMarkdown("<!--StartFragment--><i>x</i><!--EndFragment-->"), "*x*");
    EXPECT_EQ(toMarkdown(""), "");
    EXPECT_EQ(toMarkdown("just text, no markup"), "just text, no markup");
}

// Every x the parser kept is written (only the count is compared). Gives the number of levels
// that held an x.
long expectAllTextKept(const std::string& opening, const std::string& closing)
{
    std::string html;
    for (int i = 0; i < 100'000; ++i)
        html += opening + "x";
    for (int i = 0; i < 100'000; ++i)
        html += closing;
    const HTMLDocument document = HTMLDocument::parse(html);
    const std::string kept = document.root().textContent();
    const std::string markdown = HTMLToMarkdown::convert(document);
    const long levels = std::count(kept.begin(), kept.end(), 'x');
    EXPECT_EQ(std::count(markdown.begin(), markdown.end(), 'x'), levels) << opening;
    return levels;
}

TEST(HTMLToMarkdown, DeepNestingIsWalkedWithABoundedStack)
{
    // The parser keeps some hundreds of levels; the walk takes each one by one.
    for (const auto& [opening, closing] : std::vector<std::pair<std::string, std::string>>{
             {"<div>", "</div>"},
             {"<b>", "</b>"},
             {"<span>", "</span>"},
             {"<blockquote>", "</blockquote>"},
             {"<ul><li>", "</li></ul>"},
             {"<ol><li><p>", "</p></li></ol>"},
             {"<table><tr><td>", "</td></tr></table>"},
             {"<h2><i>", "</i></h2>"},
             {"<a href=u>", "</a>"},
         })
        EXPECT_GE(expectAllTextKept(opening, closing), HTMLDocument::maxDepth() / 4) << opening;
}

// Structure is kept as deep as the parser nests: links, emphasis and lists far down keep their form.
TEST(HTMLToMarkdown, StructureIsKeptAsDeepAsTheParserNests)
{
    std::string divs;
    for (int i = 0; i < 200; ++i)
        divs += "<div>";
    EXPECT_EQ(toMarkdown(divs + "<a href=\"https://example.org\">x</a> <b>y</b> <i>z</i>"),
              "[x](https://example.org) **y** *z*");

    std::string html;
    for (int i = 0; i < 300; ++i)
        html += "<ul><li>item" + std::to_string(i) + " ";
    const std::string markdown = toMarkdown(html);
    EXPECT_TRUE(markdown.starts_with("- item0\n  - item1\n    - item2\n")) << markdown.substr(0, 80);
    // Each list takes two levels (ul, li): every item the parser kept is a list line of its own.
    const std::string last = "item" + std::to_string(HTMLDocument::maxDepth() / 2 - 2);
    const std::string lastLine = markdown.substr(markdown.rfind('\n') + 1);
    EXPECT_TRUE(lastLine.ends_with("- " + last)) << lastLine;
}

TEST(HTMLToMarkdown, AMillionAttributesAndUnterminatedMarkupStillConvert)
{
    std::string attributes;
    for (int i = 0; i < 1'000'000; ++i)
        attributes += " a" + std::to_string(i) + "=\"v\"";
    EXPECT_EQ(toMarkdown("<p" + attributes + "><b>bold</b></p>"), "**bold**");
    // The address comes after the attributes the tree keeps, so the link is only text.
    EXPECT_EQ(toMarkdown("<a" + attributes + " href=\"https://example.com\">link</a>"), "link");

    EXPECT_EQ(toMarkdown("<ul><li>one<li>two"), "- one\n- two");
    EXPECT_EQ(toMarkdown("<p>a <b>bold <i>both"), "a **bold *both***");
    EXPECT_EQ(toMarkdown("<p>text<!-- never closed"), "text");
    for (const std::string html : {"<a href=\"never closed", "<table><tr><td>a<td>b<tr><td>1<td>2",
                                   "<pre>code", "<blockquote><blockquote>q", "<img src=\"x", "<h1", "<",
                                   "<code>", "&#", "<script>never closed", "<svg><a href=x>y"}) {
        // Whatever the parser repaired, a conversion ends with an answer.
        EXPECT_NO_THROW(toMarkdown(html)) << html;
    }
}

} // namespace
} // namespace brimla
