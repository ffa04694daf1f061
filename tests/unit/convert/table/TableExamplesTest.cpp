// Runs every example of tests/data/tables/examples.md: the input through the table parser, the
// table through both renderers. The file's own introduction describes its format.

#include "convert/html/HTMLTree.h"
#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/TableParser.h"
#include "support/ExampleFile.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace brimla {
namespace {

// The folder holding examples.md and the fixture files its examples can name.
const std::filesystem::path dataFolder = test::dataFile("tables");

struct Example : test::ExamplePlace {
    std::string kind; // "text" or "html"
    std::string input;
    std::optional<std::string> markdown; // none when no table is to be found
    std::string json;
};

// Problems are collected in errors instead of stopping the load, so one run reports every
// malformed example; each raw example's first word is its kind and an optional second word names a
// fixture file.
test::Examples<Example> loadExamples()
{
    test::Examples<Example> file;
    for (const test::RawExample& raw : test::readExamples(dataFolder / "examples.md", file.errors)) {
        const std::vector<std::string>& sections = raw.sections;
        const std::string kind = raw.words.empty() ? "" : raw.words[0];
        const std::string fixture = raw.words.size() > 1 ? raw.words[1] : "";
        const std::string where = "example at line " + std::to_string(raw.place.line);
        // An example skipped here yields no test, so the error is the only sign of it.
        if (!raw.closed || (kind != "text" && kind != "html")) {
            file.errors.push_back(where + ": unclosed or of unknown kind");
            continue;
        }
        std::string input = sections[0];
        // A fixture's contents replace the first section, which must then be empty; an unreadable
        // or empty file is reported as well.
        if (!fixture.empty()) {
            input = test::readFile(dataFolder / fixture);
            if (input.empty() || !sections[0].empty())
                file.errors.push_back(where + ": cannot read " + fixture + ", or input given twice");
        }
        // In text input "→" stands for a TAB and "{U+XXXX}" for that scalar.
        if (kind == "text")
            input = test::decodeMarkers(input, {.tab = true, .scalar = true});
        // Two shapes are accepted: input and "none", meaning no table may be found, or input,
        // Markdown and JSON; the renderer ends every Markdown line with a newline, so one is added
        // to the section.
        if (sections.size() == 2 && sections[1] == "none")
            file.examples.push_back({raw.place, kind, input, std::nullopt, ""});
        else if (sections.size() == 3)
            file.examples.push_back({raw.place, kind, input, sections[1] + "\n", sections[2]});
        else
            file.errors.push_back(where + ": expected input, Markdown and JSON, or input and none");
    }
    return file;
}

const test::Examples<Example>& examples()
{
    // A function-local static, so the file is read once, on first use, and both the instantiation
    // and the well-formedness test see the same result.
    static const test::Examples<Example> file = loadExamples();
    return file;
}

class TableExamplesTest : public testing::TestWithParam<Example> {};

TEST_P(TableExamplesTest, ParsesAndRenders)
{
    const Example& example = GetParam();
    // Every failure inside carries the example's place and heading.
    SCOPED_TRACE(testing::Message() << example << ": " << example.heading);
    std::optional<ParsedTable> table;
    // HTML examples go through the document parser and TableParser::table; text examples through
    // TableParser::parse.
    if (example.kind == "html")
        table = TableParser::table(HTMLDocument::parse(example.input));
    else
        table = TableParser::parse(example.input);

    if (!example.markdown) {
        // Where a table turns up against expectation, its Markdown is printed.
        EXPECT_FALSE(table.has_value()) << (table ? MarkdownTableRenderer::render(*table) : "");
        return;
    }
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(MarkdownTableRenderer::render(*table), *example.markdown);
    EXPECT_EQ(JSONRenderer::render(*table), example.json);
}

INSTANTIATE_TEST_SUITE_P(Examples, TableExamplesTest, testing::ValuesIn(examples().examples),
                         test::exampleTestName<Example>);

// Errors gathered while loading fail here, and an empty list of examples does too, since either
// would otherwise just leave fewer tests.
TEST(TableExamplesFileTest, EveryExampleIsWellFormed)
{
    EXPECT_EQ(examples().errors, std::vector<std::string>());
    EXPECT_GT(examples().examples.size(), 0u);
}

} // namespace
} // namespace brimla
