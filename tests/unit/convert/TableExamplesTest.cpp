// Runs every example of tests/data/tables/examples.md: the input through the table parser, the
// table through both renderers. The file's own introduction describes its format.

#include "base/Text.h"
#include "convert/HtmlTree.h"
#include "convert/JSONRenderer.h"
#include "convert/MarkdownTableRenderer.h"
#include "convert/TableParser.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace brimla {
namespace {

// This folder holds examples.md and any fixture file an example names.
const std::string dataFolder = std::string(BRIMLA_SOURCE_DIR) + "/tests/data/tables/";
const std::string fence(32, '`');

struct Example {
    int line = 0;
    std::string heading;
    std::string kind; // "text" or "html"
    std::string input;
    std::optional<std::string> markdown; // none when no table is to be found
    // json stays empty when markdown is none.
    std::string json;
};

// Names the example in failure messages instead of dumping its bytes.
void PrintTo(const Example& example, std::ostream* out)
{
    *out << "examples.md line " << example.line;
}

struct ExampleFile {
    std::vector<Example> examples;
    std::vector<std::string> errors;
};

// An unreadable file gives an empty string, not an error. Callers check for emptiness: a fixture
// is flagged, and an empty examples.md fails the count check.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Joins lines with "\n" between them and none at the end; an empty vector gives "".
std::string join(const std::vector<std::string>& lines)
{
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i)
        joined += (i ? "\n" : "") + lines[i];
    return joined;
}

// In text input "→" stands for a TAB and "{U+XXXX}" for that scalar, so invisible characters show.
std::string decodeMarkers(const std::string& encoded)
{
    std::string out;
    for (std::size_t i = 0; i < encoded.size();) {
        // "→" is three bytes in UTF-8, hence the length 3 in both the compare and the step.
        if (encoded.compare(i, 3, "\u2192") == 0) {
            out += '\t';
            i += 3;
        } else if (encoded.compare(i, 3, "{U+") == 0 && encoded.find('}', i) != std::string::npos) {
            const std::size_t close = encoded.find('}', i);
            const auto scalar =
                static_cast<char32_t>(std::stoul(encoded.substr(i + 3, close - i - 3), nullptr, 16));
            text::appendUtf8(out, scalar);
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
    std::istringstream lines(readFile(dataFolder + "examples.md"));
    std::string line;
    std::string heading;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.starts_with("#"))
            heading = line.substr(line.find_first_not_of("# "));
        if (!line.starts_with(fence + " example "))
            continue;

        Example example;
        example.line = number;
        example.heading = heading;
        // The opening line is the fence, " example ", a kind and an optional fixture name.
        // fence.size() + 9 skips past " example ", so "…` example html page.html" yields kind
        // "html" and fixture "page.html".
        std::istringstream words(line.substr(fence.size() + 9));
        std::string fixture;
        words >> example.kind >> fixture;

        // Sections stay as line vectors so the inline input can be checked for emptiness and the
        // second section compared with "none".
        std::vector<std::vector<std::string>> sections(1);
        bool closed = false;
        while (std::getline(lines, line)) {
            ++number;
            if (line == fence) {
                closed = true;
                break;
            }
            if (line == ".")
                sections.emplace_back();
            else
                sections.back().push_back(line);
        }
        const std::string where = "example at line " + std::to_string(example.line);
        if (!closed || (example.kind != "text" && example.kind != "html")) {
            file.errors.push_back(where + ": unclosed or of unknown kind");
            continue;
        }
        // A fixture replaces the inline input. An empty fixture, or input given both ways, is
        // recorded as an error, but the example is still added below and run.
        if (!fixture.empty()) {
            example.input = readFile(dataFolder + fixture);
            if (example.input.empty() || !sections[0].empty())
                file.errors.push_back(where + ": cannot read " + fixture + ", or input given twice");
        } else {
            example.input = join(sections[0]);
        }
        // Only text input is decoded, so HTML examples keep "→" and "{U+…}" as written.
        if (example.kind == "text")
            example.input = decodeMarkers(example.input);
        // Two sections with "none" as the second mean no table is expected; markdown stays empty.
        if (sections.size() == 2 && join(sections[1]) == "none") {
            file.examples.push_back(example);
        } else if (sections.size() == 3) {
            // The appended "\n" matches a Markdown rendering that ends with a newline. JSON is
            // compared as written.
            example.markdown = join(sections[1]) + "\n";
            example.json = join(sections[2]);
            file.examples.push_back(example);
        } else {
            file.errors.push_back(where + ": expected input, Markdown and JSON, or input and none");
        }
    }
    return file;
}

const ExampleFile& examples()
{
    static const ExampleFile file = loadExamples();
    return file;
}

class TableExamplesTest : public testing::TestWithParam<Example> {};

TEST_P(TableExamplesTest, ParsesAndRenders)
{
    const Example& example = GetParam();
    SCOPED_TRACE("examples.md line " + std::to_string(example.line) + ": " + example.heading);
    std::optional<ParsedTable> table;
    // HTML input is first parsed into a document and then searched for a table; text input goes
    // straight to the parser.
    if (example.kind == "html")
        table = TableParser::table(HtmlDocument::parse(example.input));
    else
        table = TableParser::parse(example.input);

    if (!example.markdown) {
        // If a table was found anyway, its rendered Markdown goes into the failure message.
        EXPECT_FALSE(table.has_value()) << (table ? MarkdownTableRenderer::render(*table) : "");
        return;
    }
    // ASSERT stops the test before an empty table would be dereferenced.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(MarkdownTableRenderer::render(*table), *example.markdown);
    EXPECT_EQ(JSONRenderer::render(*table), example.json);
}

std::string exampleName(const testing::TestParamInfo<Example>& info)
{
    // Builds the same kind of name as the Markdown examples: "line", the number, then the heading
    // with each run of other characters turned into one underscore.
    std::string name = "line" + std::to_string(info.param.line) + "_";
    for (char c : info.param.heading) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (name.back() != '_')
            name += '_';
    }
    while (name.back() == '_')
        name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, TableExamplesTest, testing::ValuesIn(examples().examples), exampleName);

TEST(TableExamplesFileTest, EveryExampleIsWellFormed)
{
    EXPECT_EQ(examples().errors, std::vector<std::string>());
    // Only one example is required, unlike the Markdown file's larger minimum.
    EXPECT_GT(examples().examples.size(), 0u);
}

} // namespace
} // namespace brimla
