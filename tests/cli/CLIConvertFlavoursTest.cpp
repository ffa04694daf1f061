// Runs the real `brimla convert` on clipboard flavours from files and standard input.

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

// Puts the built program's path in front of the arguments, so every call runs the real binary; the
// input string is fed to its standard input and is empty by default.
test::ProcessResult brimla(std::vector<std::string> arguments, const std::string& input = {})
{
    arguments.insert(arguments.begin(), test::builtProgram("src/brimla"));
    return test::runProcess(arguments, input);
}

// Paths below are built with plain string concatenation, so this prefix must already end in a
// separator; an empty file name is used to get just the data folder.
const std::string dataFolder = test::dataFile("").string();

TEST(CLIConvertFlavours, PrintsWhatThePickerWouldPaste)
{
    const std::string html = dataFolder + "tables/chromium-cities.html";
    // The "kind" target prints two lines: the internal kind name, then the label a picker shows,
    // here with the table's 5 × 5 size.
    const auto kind = brimla({"convert", "--to", "kind", "--html", html});
    EXPECT_EQ(kind.exitStatus, 0) << kind.err;
    EXPECT_EQ(kind.out, "richText\nrich text · table 5 × 5\n");

    // With no --to the HTML flavour comes out as Markdown; only the opening heading is checked,
    // because the rest of the table output is long.
    const auto markdown = brimla({"convert", "--html", html});
    EXPECT_EQ(markdown.exitStatus, 0) << markdown.err;
    EXPECT_TRUE(markdown.out.starts_with("# Største byer i Norge\n\n")) << markdown.out;

    // "-" reads the text from standard input; tab-separated lines become one object per row with
    // generated column names, and the JSON ends at "]" with no trailing newline.
    const auto json = brimla({"convert", "--to=json", "-"}, "1\t2\n3\t4");
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(
        json.out,
        "[\n  {\"column_1\": \"1\", \"column_2\": \"2\"},\n  {\"column_1\": \"3\", \"column_2\": \"4\"}\n]");

    // An RTF flavour turned into HTML; finding the heading element shows that the RTF heading
    // style and its non-ASCII letters carried over.
    const auto rtf = brimla({"convert", "--to", "html", "--rtf", dataFolder + "rtf/libreoffice-writer.rtf"});
    EXPECT_EQ(rtf.exitStatus, 0) << rtf.err;
    EXPECT_NE(rtf.out.find("<h1>Møtereferat</h1>"), std::string::npos) << rtf.out;
}

TEST(CLIConvertFlavours, NothingOfTheAskedFormGivesThePickersMessage)
{
    test::TempDir dir;
    // A four-byte file given through --image; the cases below show it is reported as an image even
    // when the target is rtf.
    test::writeFile(dir / "picture.png", "\x89PNG");
    const std::string image = (dir / "picture.png").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string err;
    };
    // Each case expects exit status 1, the picker's message on standard error and nothing on
    // standard output; with no file and empty input, the empty-clipboard message is given.
    const Case cases[] = {
        {{"convert"}, "", "brimla: Clipboard is empty\n"},
        {{"convert", "--to", "json", "-"},
         "just words",
         "brimla: No table found — ⌥J structures it with AI\n"},
        {{"convert", "--image", image}, "", "brimla: Image — ⌥M transcribes it, ⌥J extracts a table\n"},
        {{"convert", "--to", "rtf", "--image", image},
         "",
         "brimla: Image — ⌥M transcribes it, ⌥J extracts a table\n"},
        {{"convert", "--to", "html", "-"}, "", "brimla: Nothing to format\n"},
    };
    for (const Case& c : cases) {
        const auto result = brimla(c.arguments, c.input);
        EXPECT_EQ(result.exitStatus, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace brimla
