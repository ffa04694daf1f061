// The Tesseract tool as a child process, played by small shell scripts that write down what they
// were given and answer as a test tells them.

#include "ocr/TesseractTool.h"

#include "ocr/RecognitionChain.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "unit/ocr/OCRFakes.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace brimla {
namespace {

class TesseractToolTest : public ::testing::Test {
protected:
    // A tool whose body runs after it has noted its arguments, its OpenMP limit and a copy of the
    // picture it was given in the work folder.
    std::filesystem::path tool(const std::string& body,
                               std::filesystem::perms permissions = std::filesystem::perms::owner_all)
    {
        const std::filesystem::path path = folder / "bin" / "tesseract";
        test::writeFile(path, "#!/bin/sh\n"
                              "printf '%s\\n' \"$@\" > '" +
                                  (folder / "arguments").string() +
                                  "'\n"
                                  "printf '%s' \"$OMP_THREAD_LIMIT\" > '" +
                                  (folder / "threads").string() +
                                  "'\n"
                                  "cp \"$1\" '" +
                                  (folder / "picture.png").string() + "'\n" + body);
        std::filesystem::permissions(path, permissions);
        return path;
    }

    std::vector<std::string> arguments() const
    {
        std::istringstream lines(test::readFile(folder / "arguments"));
        std::vector<std::string> result;
        for (std::string line; std::getline(lines, line);)
            result.push_back(line);
        return result;
    }

    bool temporaryFolderIsEmpty() const { return std::filesystem::is_empty(temporary.path()); }

    test::TempDir folder;
    test::TempDir temporary;
    TesseractTool runner{temporary.path()};
    test::CapturingLogSink log;
};

// The width and height in a PNG's header, which follows the 8-byte signature and the chunk's
// length and type.
std::pair<int, int> pngSize(const std::string& png)
{
    const auto number = [&png](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    return {number(16), number(20)};
}

TEST_F(TesseractToolTest, ReadsAPictureWrittenToATemporaryPNGAndRemovesIt)
{
    const auto path = tool("printf '  Hei p\\303\\245 deg\\n\\n'\n");
    EXPECT_EQ(runner.recognize(test::solidImage(37, 11), path), "Hei på deg");

    const std::vector<std::string> given = arguments();
    ASSERT_EQ(given.size(), 6u);
    const std::filesystem::path picture = given[0];
    EXPECT_EQ(picture.parent_path(), temporary.path());
    EXPECT_TRUE(std::regex_match(
        picture.filename().string(),
        std::regex("bc-ocr-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.png")))
        << picture;
    EXPECT_EQ(std::vector<std::string>(given.begin() + 1, given.end()),
              (std::vector<std::string>{"-", "-l", "nor+eng", "--psm", "3"}));
    EXPECT_EQ(pngSize(test::readFile(folder / "picture.png")), std::make_pair(37, 11));
    EXPECT_EQ(test::readFile(folder / "threads"), "1");
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_TRUE(test::ocrLines(log).empty());
}

TEST_F(TesseractToolTest, AToolThatPrintsNoTextOrFailsGivesNoneAndLeavesNoFile)
{
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> expected;
        std::vector<std::string> expectedLog;
    };
    const std::vector<Case> cases = {
        {"only white space", "printf ' \\n\\t \\n'\n", std::string(), {}},
        {"exit 1",
         "echo 'Error opening data file nor.traineddata' >&2\nexit 1\n",
         std::nullopt,
         {"error: Tesseract exit 1: Error opening data file nor.traineddata\n"}},
        {"exit 3, standard error not UTF-8",
         "printf 'bad \\377' >&2\nexit 3\n",
         std::nullopt,
         {"error: Tesseract exit 3: "}},
        {"output not UTF-8", "printf 'Bl\\345b\\346r'\n", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CapturingLogSink caseLog;
        EXPECT_EQ(runner.recognize(test::solidImage(8, 8), tool(c.body)), c.expected);
        EXPECT_EQ(test::ocrLines(caseLog), c.expectedLog);
        EXPECT_TRUE(std::filesystem::exists(folder / "picture.png")); // it did run
        EXPECT_TRUE(temporaryFolderIsEmpty());
        std::filesystem::remove(folder / "picture.png");
    }
}

TEST_F(TesseractToolTest, AToolThatCannotStartIsLoggedAndItsPictureRemoved)
{
    const auto path =
        tool("echo never\n", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(runner.recognize(test::solidImage(8, 8), path), std::nullopt);
    EXPECT_EQ(test::ocrLines(log), std::vector<std::string>{"error: Tesseract spawn failed: " +
                                                            path.string() + ": Permission denied"});
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(TesseractToolTest, APictureThatCannotBeWrittenStartsNoTool)
{
    TesseractTool nowhere(folder / "no such folder");
    EXPECT_EQ(nowhere.recognize(test::solidImage(8, 8), tool("echo text\n")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "arguments"));
    EXPECT_TRUE(test::ocrLines(log).empty());
}

// The chain with the real runner: a tool that prints only white space counts as no text, and the
// classic recogniser answers.
TEST_F(TesseractToolTest, TheChainFallsThroughAToolThatPrintsOnlyWhiteSpace)
{
    const auto path = tool("printf '\\n  \\n'\n");
    test::RecognitionJournal journal;
    test::FakeRecognizer classic("classic", journal);
    classic.answer = std::string("from the classic recogniser");
    RecognitionChain chain({nullptr, classic, runner}, {path});

    EXPECT_EQ(chain.recognize(test::solidImage(8, 8), OCREngine::tesseract, false),
              (RecognitionResult{"from the classic recogniser", false}));
    EXPECT_EQ(pngSize(test::readFile(folder / "picture.png")), std::make_pair(16, 16)); // upscaled
    EXPECT_EQ(test::ocrLines(log), std::vector<std::string>{"info: OCR engine: vision-en"});
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST(FindExecutableTest, TakesTheFirstExecutableRegularFile)
{
    const test::TempDir folder;
    const auto make = [&folder](const char* name, std::filesystem::perms permissions) {
        test::writeFile(folder / name, "#!/bin/sh\n");
        std::filesystem::permissions(folder / name, permissions);
        return folder / name;
    };
    std::filesystem::create_directories(folder / "a folder");
    const auto readOnly = make("read-only", std::filesystem::perms::owner_read);
    const auto first = make("first", std::filesystem::perms::owner_all);
    const auto second = make("second", std::filesystem::perms::owner_all);

    EXPECT_EQ(findExecutable({folder / "missing", folder / "a folder", readOnly, first, second}), first);
    EXPECT_EQ(findExecutable({second, first}), second);
    EXPECT_EQ(findExecutable({folder / "missing", readOnly}), std::nullopt);
    EXPECT_EQ(findExecutable({}), std::nullopt);
}

} // namespace
} // namespace brimla
