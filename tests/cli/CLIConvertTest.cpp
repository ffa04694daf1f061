// Runs the real `brimla convert` on Markdown from a file and from standard input.

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

// Same wrapper as in the other CLI tests; each file keeps its own copy inside an anonymous
// namespace, so they do not clash at link time.
test::ProcessResult brimla(std::vector<std::string> arguments, const std::string& input = {})
{
    arguments.insert(arguments.begin(), test::builtProgram("src/brimla"));
    return test::runProcess(arguments, input);
}

// One input that needs a non-ASCII heading, a two-column table and a list nested one level, so
// every output format is checked on all three.
const std::string markdown = "# Blåbær\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n- one\n  - two\n";

TEST(CLIConvert, WritesTheHTMLDocumentOfTheMarkdown)
{
    test::TempDir dir;
    test::writeFile(dir / "notes.md", markdown);
    // A bare file argument with no flavour option is read as Markdown.
    const auto result = brimla({"convert", "--to", "html", (dir / "notes.md").string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // A full HTML document with a UTF-8 meta tag; each block sits on its own line and nothing
    // follows </html>.
    EXPECT_EQ(result.out, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n"
                          "<h1>Blåbær</h1>\n"
                          "<table><thead><tr><th>A</th><th>B</th></tr></thead>"
                          "<tbody><tr><td>1</td><td>2</td></tr></tbody></table>\n"
                          "<ul><li>one<ul><li>two</li></ul></li></ul>\n"
                          "</body></html>");
    // A successful run writes nothing to standard error.
    EXPECT_EQ(result.err, "");
}

// A file is bytes: it is read in the character set it declares, once.
TEST(CLIConvert, ReadsAnHTMLFileInTheCharacterSetItDeclares)
{
    test::TempDir dir;
    // The byte after "Troms" is a single windows-1252 byte; it is invalid as UTF-8, so the test
    // only passes if the declared charset is honoured.
    test::writeFile(dir / "legacy.html", "<meta charset=\"windows-1252\"><h1>Troms\xF8</h1>");
    test::writeFile(dir / "utf8.html", "<meta charset=\"utf-8\"><h1>Troms\u00F8</h1>");
    // The length is given explicitly because the bytes contain NULs, which would otherwise end the
    // string at the first one; this file declares no charset in its markup.
    test::writeFile(dir / "utf16.html", std::string("\xFF\xFE<\0h\0\x31\0>\0\xF8\0", 12));
    for (const char* file : {"legacy.html", "utf8.html", "utf16.html"}) {
        const auto result = brimla({"convert", "--to", "markdown", "--html", (dir / file).string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // The legacy and UTF-8 files must give the same heading; decoding the UTF-8 bytes a second
        // time as windows-1252 would turn ø into two characters and fail this.
        EXPECT_EQ(result.out, file == std::string("utf16.html") ? "# \u00F8" : "# Troms\u00F8") << file;
    }
}

TEST(CLIConvert, ReadsStandardInputForADashOrNoFile)
{
    test::TempDir dir;
    test::writeFile(dir / "notes.md", markdown);
    // This RTF, produced from a file, is the reference that both standard-input forms below must
    // match byte for byte.
    const auto fromFile = brimla({"convert", "--to=rtf", (dir / "notes.md").string()});
    ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.err;
    EXPECT_TRUE(fromFile.out.starts_with("{\\rtf1\\ansi")) << fromFile.out;
    // The pieces are the heading's non-ASCII letters as RTF Unicode escapes with "?" fallbacks, a
    // table row, and a list item at the second level.
    for (const char* piece : {"Bl\\u229?b\\u230?r", "\\trowd", "\\ls1\\ilvl1"})
        EXPECT_NE(fromFile.out.find(piece), std::string::npos) << piece;

    const auto dash = brimla({"convert", "--to", "rtf", "-"}, markdown);
    EXPECT_EQ(dash.exitStatus, 0) << dash.err;
    EXPECT_EQ(dash.out, fromFile.out);
    // No file and no "-" still reads standard input, with the same result as the dash.
    const auto none = brimla({"convert", "--to", "rtf"}, markdown);
    EXPECT_EQ(none.exitStatus, 0) << none.err;
    EXPECT_EQ(none.out, fromFile.out);
}

TEST(CLIConvert, ReportsMisuseAndUnreadableFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    // Misuse of options or arguments gives status 2, while an unreadable file gives 1 and ends
    // with the system's error text; standard output stays empty in every case.
    const Case cases[] = {
        {{"convert", "--to", "pdf", "notes.md"},
         2,
         "brimla: --to needs one of markdown, json, html, rtf, kind\n"},
        {{"convert", "--to"}, 2, "brimla: convert: --to needs a value (see brimla --help)\n"},
        {{"convert", "--html", "-", "--rtf", "-"},
         2,
         "brimla: only one flavour can come from standard input\n"},
        {{"convert", "--to", "html", "--fast", "notes.md"},
         2,
         "brimla: convert: unknown option --fast (see brimla --help)\n"},
        {{"convert", "--to", "html", "a.md", "b.md"}, 2, "brimla: convert takes one file\n"},
        {{"convert", "--to", "html", "/nonexistent/notes.md"},
         1,
         "brimla: cannot read /nonexistent/notes.md: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // No input is passed, so none of these cases can depend on standard input.
        const auto result = brimla(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace brimla
