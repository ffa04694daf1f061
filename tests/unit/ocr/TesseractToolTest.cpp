// The Tesseract tool as a child process, played by small shell scripts that write down what they
// were given and answer as a test tells them.

#include "ocr/TesseractTool.h"

#include "ocr/RecognitionChain.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "unit/ocr/OCRFakes.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace brimla {
namespace {

class TesseractToolTest : public ::testing::Test {
protected:
    // A tool whose body runs after it has noted its arguments, its OpenMP limit and a copy of the
    // picture it was given on its standard input in the work folder (unless it reads nothing).
    std::filesystem::path tool(const std::string& body,
                               std::filesystem::perms permissions = std::filesystem::perms::owner_all,
                               bool readsPicture = true)
    {
        const std::filesystem::path path = folder / "bin" / "tesseract";
        test::writeFile(
            path, "#!/bin/sh\n"
                  "printf '%s\\n' \"$@\" > '" +
                      (folder / "arguments").string() +
                      "'\n"
                      "printf '%s' \"$OMP_THREAD_LIMIT\" > '" +
                      (folder / "threads").string() + "'\n" +
                      (readsPicture ? "cat > '" + (folder / "picture.png").string() + "'\n" : "") + body);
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

    test::TempDir folder;
    TesseractTool runner;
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

TEST_F(TesseractToolTest, HandsThePictureOverAsAPNGOnStandardInput)
{
    const auto path = tool("printf '  Hei p\\303\\245 deg\\n\\n'\n");
    EXPECT_EQ(runner.recognize(test::solidImage(37, 11), path), "Hei på deg");

    EXPECT_EQ(arguments(), (std::vector<std::string>{"stdin", "-", "-l", "nor+eng", "--psm", "3"}));
    EXPECT_EQ(pngSize(test::readFile(folder / "picture.png")), std::make_pair(37, 11));
    EXPECT_EQ(test::readFile(folder / "threads"), "1");
    EXPECT_TRUE(test::ocrLines(log).empty());
}

TEST_F(TesseractToolTest, AToolThatPrintsNoTextOrFailsGivesNone)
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
        std::filesystem::remove(folder / "picture.png");
    }
}

TEST_F(TesseractToolTest, AToolThatCannotStartIsLogged)
{
    const auto path =
        tool("echo never\n", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(runner.recognize(test::solidImage(8, 8), path), std::nullopt);
    EXPECT_EQ(test::ocrLines(log), std::vector<std::string>{"error: Tesseract spawn failed: " +
                                                            path.string() + ": Permission denied"});
}

// A picture larger than the pipe holds, and a tool that ends without reading it: its exit is the
// answer, and this process goes on.
TEST_F(TesseractToolTest, AToolThatLeavesThePictureUnreadEndsAsItSays)
{
    OCRImage noise = test::solidImage(1000, 1000);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : noise.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const auto path =
        tool("echo 'cannot read the picture' >&2\nexit 1\n", std::filesystem::perms::owner_all, false);
    EXPECT_EQ(runner.recognize(noise, path), std::nullopt);
    EXPECT_EQ(test::ocrLines(log),
              std::vector<std::string>{"error: Tesseract exit 1: cannot read the picture\n"});
}

TEST_F(TesseractToolTest, AnEmptyPictureStartsNoTool)
{
    EXPECT_EQ(runner.recognize(OCRImage{}, tool("echo text\n")), std::nullopt);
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
