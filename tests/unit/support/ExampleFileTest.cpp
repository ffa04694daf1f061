// The reader of the data-driven example files: a mistake in it would pass every example test while
// running the wrong examples, or none.

#include "support/ExampleFile.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimla {
namespace {

// Thirty-two backquotes open and close an example. A line with more of them, or with a different
// word or no space after them, is ordinary text.
const std::string fence(32, '`');

TEST(ExampleFile, ReadsPlaceWordsAndSectionsOfEveryExample)
{
    // A fence in the middle of a sentence, a heading-like line inside an example, and malformed
    // fences must neither start an example nor change the heading. The numbers in the comments are
    // 1-based file lines.
    const std::vector<std::string> lines = {
        "# Examples", // 1
        "An introduction naming " + fence + " example in passing.",
        "",
        "## First, with a file", // 4
        "",
        fence + " example text  input.txt", // 6
        "# not a heading inside an example",
        "b",
        ".",
        "",
        ".",
        "c",
        fence,
        fence + " example", // 14: still under "First, with a file"
        fence,
        "#",                     // 16: a heading with no words
        fence + "` example",     // not an example: 33 backquotes
        fence + " examples",     // not an example: another word
        fence + "example",       // not an example: no space
        fence + " example html", // 20: unclosed at the end of the file
        "x",
        ".",
    };
    // The final "." of the unclosed example still opens a section, which is empty at the end of
    // the file.
    std::string contents;
    for (const std::string& line : lines)
        contents += line + "\n";
    test::TempDir folder;
    test::writeFile(folder / "examples.md", contents);

    std::vector<std::string> errors;
    const std::vector<test::RawExample> examples = test::readExamples(folder / "examples.md", errors);

    EXPECT_EQ(errors, std::vector<std::string>());
    struct Expected {
        int line;
        std::string heading;
        std::vector<std::string> words;
        std::vector<std::string> sections;
        bool closed;
    };
    // A "." line separates sections, so ".", "", "." yields an empty middle section. Words are
    // split on runs of spaces, as in "text  input.txt", and a heading of just "#" resets the
    // heading to empty.
    const std::vector<Expected> expected = {
        {6,
         "First, with a file",
         {"text", "input.txt"},
         {"# not a heading inside an example\nb", "", "c"},
         true},
        {14, "First, with a file", {}, {""}, true},
        {20, "", {"html"}, {"x", ""}, false},
    };
    ASSERT_EQ(examples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("example " + std::to_string(i));
        EXPECT_EQ(examples[i].place.file, "examples.md");
        EXPECT_EQ(examples[i].place.line, expected[i].line);
        EXPECT_EQ(examples[i].place.heading, expected[i].heading);
        EXPECT_EQ(examples[i].words, expected[i].words);
        EXPECT_EQ(examples[i].sections, expected[i].sections);
        EXPECT_EQ(examples[i].closed, expected[i].closed);
    }
}

TEST(ExampleFile, AFileThatCannotBeReadIsAnError)
{
    test::TempDir folder;
    std::vector<std::string> errors;
    // A missing file yields no examples and exactly one error that names the path.
    EXPECT_TRUE(test::readExamples(folder / "missing.md", errors).empty());
    EXPECT_EQ(errors, std::vector<std::string>{"cannot read " + (folder / "missing.md").string()});
}

TEST(ExampleFile, DecodesOnlyTheMarkersAFileUses)
{
    // Each kind of marker is decoded only when its flag is set: ␣ becomes a space, → becomes a
    // tab, and {U+hex} becomes that scalar.
    const struct {
        std::string encoded;
        test::Markers markers;
        std::string decoded;
    } cases[] = {
        {"a\u2423b\u2192c{U+41}", {}, "a\u2423b\u2192c{U+41}"},
        {"a\u2423b\u2192c{U+41}", {.visibleSpace = true}, "a b\u2192c{U+41}"},
        {"a\u2423b\u2192c{U+41}", {.tab = true}, "a\u2423b\tc{U+41}"},
        {"a\u2423b\u2192c{U+41}", {.scalar = true}, "a\u2423b\u2192cA"},
        {"a\u2423b\u2192c{U+41}", {.visibleSpace = true, .tab = true, .scalar = true}, "a b\tcA"},
        {"e{U+0301} {U+00A0}{U+1F600}{U+000D}", {.scalar = true}, "e\u0301 \u00A0\U0001F600\r"},
        // What is not a scalar marker stays as written.
        {"{U+} {U+zz} {U+1234567} {U+41 x} {U+41",
         {.scalar = true},
         "{U+} {U+zz} {U+1234567} {U+41 x} {U+41"},
    };
    for (const auto& [encoded, markers, decoded] : cases)
        EXPECT_EQ(test::decodeMarkers(encoded, markers), decoded) << encoded;
}

// Derives from ExamplePlace, so the naming and printing helpers, which read only the place, also
// serve an example type that has fields of its own.
struct NamedExample : test::ExamplePlace {
    std::string input;
};

TEST(ExampleFile, NamesTheTestFromLineAndHeading)
{
    // The name is "line" and the number, then the heading with each run of characters other than
    // ASCII letters and digits turned into one underscore and none left at the ends. An empty
    // heading adds nothing.
    const struct {
        int line;
        std::string heading;
        std::string name;
    } cases[] = {
        {21, "Three lines a|b, -|- and 1|2", "line21_Three_lines_a_b_and_1_2"},
        {7, "Chromium's page (copied)", "line7_Chromium_s_page_copied"},
        {9, "Bl\u00E5b\u00E6r", "line9_Bl_b_r"},
        {5, "", "line5"},
    };
    for (const auto& [line, heading, name] : cases) {
        const NamedExample example{{"examples.md", line, heading}, "input"};
        EXPECT_EQ(test::exampleTestName(testing::TestParamInfo<NamedExample>(example, 0)), name);
    }
}

// A failure shows where the example is, not the bytes of a test's own example type.
TEST(ExampleFile, PrintsAnExampleAsItsPlace)
{
    // Only the file and line are printed; the heading and input are left out.
    const NamedExample example{{"examples.md", 12, "A heading"}, "input"};
    EXPECT_EQ(testing::PrintToString(example), "examples.md line 12");
}

} // namespace
} // namespace brimla
