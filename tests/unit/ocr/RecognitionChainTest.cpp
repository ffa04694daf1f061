/*
 * Tests how RecognitionChain picks and runs recognisers for one picture. The engine setting,
 * whether Norwegian data is present, whether a documents recogniser was given and whether a tool
 * file exists decide the order; each recogniser is tried until one gives non-blank text, and the
 * classic recogniser's answer is returned as is, even when empty. The chain's second argument
 * lists candidate tool paths. The journal records the calls and image sizes, and the OCR log
 * records each engine chosen and each fallback.
 */
#include "ocr/RecognitionChain.h"

#include "support/Files.h"
#include "support/TempDir.h"
#include "unit/ocr/OCRFakes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::FakeRecognizer;
using test::FakeTesseract;
using test::RecognitionJournal;

// A stand-in for the tool that only has to exist and be executable: the chain looks for it, and
// FakeTesseract answers in its place.
std::filesystem::path installedTool(const test::TempDir& folder)
{
    // The script gets owner read, write and execute, so the file both exists and is executable.
    const std::filesystem::path tool = folder / "bin" / "tesseract";
    test::writeFile(tool, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    return tool;
}

// Logged whenever the documents recogniser yields blank text or an error, before the chain moves
// on.
const char* const nothing = "Vision documents returned nothing, trying the next engine";

TEST(RecognitionChainTest, TriesTheRecognisersInTheOrderOfTheSettingAndWhatIsInstalled)
{
    struct Case {
        const char* name;
        OCREngine engine;
        bool documentsAvailable;
        bool norwegian;
        bool toolInstalled;
        Result<std::string> documents; // what each recogniser answers when asked
        std::optional<std::string> tool;
        std::vector<std::string> expectedCalls;
        RecognitionResult expected;
        std::vector<std::string> expectedLog;
    };
    const Error failure{"model missing"};
    // Blank text counts as nothing, and found text is trimmed: "  Hei\n" becomes "Hei". With
    // Norwegian, automatic tries documents, the tool, then classic; without it the documents
    // recogniser is skipped. A missing tool is reported only where the tool was wanted first, so
    // not in automatic when Norwegian is listed. "apple" never runs the tool.
    const std::vector<Case> cases = {
        // Auto, with the Norwegian data: documents, the tool, the classic recogniser.
        {"auto, documents find text",
         OCREngine::automatic,
         true,
         true,
         true,
         std::string("  Hei\n"),
         "tool",
         {"documents"},
         {"Hei", false},
         {"info: OCR engine: vision-documents"}},
        {"auto, documents find nothing",
         OCREngine::automatic,
         true,
         true,
         true,
         std::string(" \n\t"),
         "tool",
         {"documents", "tesseract"},
         {"tool", false},
         {std::string("info: ") + nothing, "info: OCR engine: tesseract"}},
        {"auto, nothing anywhere goes through all three",
         OCREngine::automatic,
         true,
         true,
         true,
         std::string(),
         std::string(),
         {"documents", "tesseract", "classic"},
         {"classic", false},
         {std::string("info: ") + nothing, "info: OCR engine: vision-en"}},
        {"auto, documents fail",
         OCREngine::automatic,
         true,
         true,
         true,
         failure,
         std::nullopt,
         {"documents", "tesseract", "classic"},
         {"classic", false},
         {"error: Vision documents: model missing", std::string("info: ") + nothing,
          "info: OCR engine: vision-en"}},
        {"auto, Norwegian, no tool: not reported",
         OCREngine::automatic,
         true,
         true,
         false,
         std::string(),
         std::nullopt,
         {"documents", "classic"},
         {"classic", false},
         {std::string("info: ") + nothing, "info: OCR engine: vision-en"}},
        // Auto without the Norwegian data: the tool, then the classic recogniser.
        {"auto, no Norwegian",
         OCREngine::automatic,
         true,
         false,
         true,
         std::string("unused"),
         "tool",
         {"tesseract"},
         {"tool", false},
         {"info: OCR engine: tesseract"}},
        {"auto, no Norwegian, no tool: reported",
         OCREngine::automatic,
         true,
         false,
         false,
         std::string("unused"),
         std::nullopt,
         {"classic"},
         {"classic", true},
         {"info: OCR engine: vision-en (tesseract not installed)"}},
        // Norwegian listed but no document recogniser: wanted, so a missing tool is not reported.
        {"auto, documents unavailable, no tool",
         OCREngine::automatic,
         false,
         true,
         false,
         std::string("unused"),
         std::nullopt,
         {"classic"},
         {"classic", false},
         {"info: OCR engine: vision-en"}},
        {"auto, documents unavailable",
         OCREngine::automatic,
         false,
         true,
         true,
         std::string("unused"),
         "tool",
         {"tesseract"},
         {"tool", false},
         {"info: OCR engine: tesseract"}},
        // Tesseract first, whatever the probe found.
        {"tesseract",
         OCREngine::tesseract,
         true,
         true,
         true,
         std::string("unused"),
         "tool",
         {"tesseract"},
         {"tool", false},
         {"info: OCR engine: tesseract"}},
        {"tesseract, nothing printed",
         OCREngine::tesseract,
         true,
         true,
         true,
         std::string("unused"),
         std::string(),
         {"tesseract", "classic"},
         {"classic", false},
         {"info: OCR engine: vision-en"}},
        {"tesseract, not installed",
         OCREngine::tesseract,
         true,
         true,
         false,
         std::string("unused"),
         std::nullopt,
         {"classic"},
         {"classic", true},
         {"info: OCR engine: vision-en (tesseract not installed)"}},
        {"tesseract, not installed, no Norwegian",
         OCREngine::tesseract,
         false,
         false,
         false,
         std::string("unused"),
         std::nullopt,
         {"classic"},
         {"classic", true},
         {"info: OCR engine: vision-en (tesseract not installed)"}},
        // In-process only: the tool is never run, even when installed.
        {"apple, documents find text",
         OCREngine::apple,
         true,
         true,
         true,
         std::string("Hei"),
         "tool",
         {"documents"},
         {"Hei", false},
         {"info: OCR engine: vision-documents"}},
        {"apple, documents find nothing",
         OCREngine::apple,
         true,
         true,
         true,
         std::string(),
         "tool",
         {"documents", "classic"},
         {"classic", false},
         {std::string("info: ") + nothing, "info: OCR engine: vision-en"}},
        {"apple, documents unavailable",
         OCREngine::apple,
         false,
         true,
         true,
         std::string("unused"),
         "tool",
         {"classic"},
         {"classic", false},
         {"info: OCR engine: vision-en"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        const std::filesystem::path tool = installedTool(folder);
        RecognitionJournal journal;
        FakeRecognizer documents("documents", journal);
        FakeRecognizer classic("classic", journal);
        FakeTesseract tesseract(journal);
        documents.answer = c.documents;
        // The classic recogniser always answers "classic", so an expected "classic" shows the
        // chain fell through to it.
        classic.answer = std::string("classic");
        tesseract.answer = c.tool;
        // The first candidate path never exists, so finding the tool means looking past it; a null
        // documents pointer means no documents recogniser is available.
        RecognitionChain chain({c.documentsAvailable ? &documents : nullptr, classic, tesseract},
                               {folder / "missing", c.toolInstalled ? tool : folder / "also missing"});
        const test::CapturingLogSink log;

        // The picture is 50 x 12 and each recogniser must receive 100 x 24.
        EXPECT_EQ(chain.recognize(test::solidImage(50, 12), c.engine, c.norwegian), c.expected);
        EXPECT_EQ(journal.calls, c.expectedCalls);
        EXPECT_EQ(test::ocrLines(log), c.expectedLog);
        // Every recogniser reads the picture at twice its size.
        EXPECT_EQ(journal.widths, std::vector<int>(journal.calls.size(), 100));
        EXPECT_EQ(journal.heights, std::vector<int>(journal.calls.size(), 24));
        // Each Tesseract run is given the installed path, never the missing first candidate.
        for (const std::string& path : journal.toolPaths)
            EXPECT_EQ(path, tool.string());
    }
}

TEST(RecognitionChainTest, AClassicRecogniserThatFailsGivesEmptyText)
{
    RecognitionJournal journal;
    FakeRecognizer classic("classic", journal);
    FakeTesseract tesseract(journal);
    classic.answer = Error{"cannot load eng"};
    RecognitionChain chain({nullptr, classic, tesseract}, {});
    const test::CapturingLogSink log;

    // A classic error yields empty text, and tesseractMissing stays false because "apple" does not
    // want the tool; the engine line is logged before the error.
    EXPECT_EQ(chain.recognize(test::solidImage(4, 4), OCREngine::apple, false),
              (RecognitionResult{"", false}));
    EXPECT_EQ(test::ocrLines(log),
              (std::vector<std::string>{"info: OCR engine: vision-en", "error: Vision: cannot load eng"}));
}

TEST(RecognitionChainTest, LooksForTheToolOnceAndWarmsUpTheFirstInProcessRecogniser)
{
    const test::TempDir folder;
    RecognitionJournal journal;
    FakeRecognizer documents("documents", journal);
    FakeRecognizer classic("classic", journal);
    FakeTesseract tesseract(journal);
    const std::filesystem::path later = folder / "bin" / "tesseract";
    RecognitionChain chain({&documents, classic, tesseract}, {later});

    // With Norwegian, automatic warms up the documents recogniser; without it and with no tool,
    // the classic one comes first and is warmed up instead.
    chain.warmUp(OCREngine::automatic, true);
    chain.warmUp(OCREngine::automatic, false); // the tool is missing, so the classic one is first
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"documents warm-up", "classic warm-up"}));

    // A tool installed after the first look is not seen until the application starts again.
    EXPECT_EQ(chain.tesseractBinary(), std::nullopt);
    installedTool(folder);
    EXPECT_EQ(chain.tesseractBinary(), std::nullopt);
    EXPECT_TRUE(chain.recognize(test::solidImage(4, 4), OCREngine::tesseract, false).tesseractMissing);

    RecognitionChain restarted({&documents, classic, tesseract}, {later});
    EXPECT_EQ(restarted.tesseractBinary(), later);
    journal.calls.clear();
    // With the tool found, automatic without Norwegian runs the tool first, so nothing is warmed
    // up; "apple" with Norwegian warms up the documents recogniser.
    restarted.warmUp(OCREngine::automatic, false); // the tool comes first and needs no warming
    restarted.warmUp(OCREngine::apple, true);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"documents warm-up"}));
}

// Without the Norwegian data the document recogniser's model cannot load: "apple" then reads with
// the classic recogniser alone, and says why once a run rather than at every capture.
TEST(RecognitionChainTest, AppleWithoutTheNorwegianDataUsesTheClassicRecogniserAndSaysSoOnce)
{
    RecognitionJournal journal;
    FakeRecognizer documents("documents", journal);
    FakeRecognizer classic("classic", journal);
    FakeTesseract tesseract(journal);
    documents.answer = Error{"cannot load the language data nor+eng"};
    classic.answer = std::string("classic");
    RecognitionChain chain({&documents, classic, tesseract}, {});
    const test::CapturingLogSink log;

    // Without Norwegian, "apple" skips the documents recogniser: only classic is warmed up and
    // asked, and the documents recogniser is never called.
    chain.warmUp(OCREngine::apple, false);
    for (int capture = 0; capture < 3; ++capture)
        EXPECT_EQ(chain.recognize(test::solidImage(4, 4), OCREngine::apple, false),
                  (RecognitionResult{"classic", false}));

    EXPECT_EQ(journal.calls, (std::vector<std::string>{"classic warm-up", "classic", "classic", "classic"}));
    // The chain's own message about the missing Norwegian data is logged once, ahead of the first
    // capture's engine line; each of the three captures then logs only its engine line.
    EXPECT_EQ(
        test::ocrLines(log),
        (std::vector<std::string>{"error: Vision documents: the Norwegian language data is not installed",
                                  "info: OCR engine: vision-en", "info: OCR engine: vision-en",
                                  "info: OCR engine: vision-en"}));
}

} // namespace
} // namespace brimla
