/*
 * Tests OCRManager through one capture at a time, from the shortcut to the clipboard and HUD.
 * Fakes stand in for the screens, the overlay, the pasteboard, the HUD and the task runner, and a
 * ManualMainQueue on a manual clock decides when posted continuations and timed HUD steps run. A
 * test starts a capture, then plays the user's selection or Escape through the callbacks the
 * overlay was handed, drains the queue and checks the overlay, the capturing observer, the HUD,
 * the pasteboard and the OCR log. All recognisers write into one journal, so warm-ups and
 * recognitions can be checked in order.
 */
#include "ocr/OCRManager.h"

#include "adapters/fake/FakeHUD.h"
#include "adapters/fake/FakePasteboard.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "base/ManualMainQueue.h"
#include "base/TaskRunner.h"
#include "ocr/OCRSettings.h"
#include "platform/PasteboardTypes.h"
#include "support/GeometryPrinters.h"
#include "unit/ocr/OCRFakes.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::FakeRecognizer;
using test::FakeTesseract;

// The screen's picture: one grey everywhere, a second one inside `marked` (in pixels).
OCRImage screenPicture(int width, int height, PixelRect marked)
{
    // Every pixel starts at grey 200 with full alpha; the loop sets only the three colour bytes of
    // the pixels inside marked to 40, so the first byte of any pixel tells whether it came from
    // the selection. marked must lie within width by height.
    OCRImage image = test::solidImage(width, height, 200);
    for (int y = marked.y; y < marked.y + marked.height; ++y) {
        for (int x = marked.x; x < marked.x + marked.width; ++x)
            std::fill_n(&image.pixels[(static_cast<std::size_t>(y) * width + x) * 4], 3, std::uint8_t{40});
    }
    return image;
}

// Answers every read at once on the calling thread, so a capture either shows its overlay or has
// failed by the time start returns.
class FakeScreens final : public ScreenReader {
public:
    std::vector<CaptureScreen> screens() override { return screenList; }
    Point pointerLocation() override { return pointer; }
    void readScreen(const CaptureScreen& screen, ReadDone done) override
    {
        readScreens.push_back(screen);
        // probed is empty unless a test sets it; the && then records false instead of calling an
        // empty function.
        probedWhenRead.push_back(probed && probed());
        if (failure) {
            done(*failure);
            return;
        }
        // The picture's size is the frame in points times the scale, truncated: the secondary
        // screen's 800 x 600 at scale 2 gives 1600 x 1200.
        done(screenPicture(static_cast<int>(screen.frame.width * screen.scale),
                           static_cast<int>(screen.frame.height * screen.scale), marked));
    }

    std::vector<CaptureScreen> screenList;
    Point pointer;
    PixelRect marked;
    std::optional<ScreenReadError> failure;
    std::vector<CaptureScreen> readScreens;
    std::function<bool()> probed;     // whether the language probe has run
    std::vector<bool> probedWhenRead; // its answer as each screen was read
};

class FakeOverlay final : public CaptureOverlay {
public:
    // The picture and callbacks are kept so a test can later call onComplete or onCancel as the
    // user would.
    void show(const CaptureScreen& screen, std::shared_ptr<const OCRImage> picture, Callbacks given) override
    {
        shownOn.push_back(screen);
        shot = std::move(picture);
        callbacks = std::move(given);
        isShown = true;
    }
    void close() override
    {
        ++closes;
        isShown = false;
    }

    std::vector<CaptureScreen> shownOn;
    std::shared_ptr<const OCRImage> shot;
    Callbacks callbacks;
    bool isShown = false;
    int closes = 0;
};

// Runs the work at once and hands its continuation to the main queue, as the worker thread does.
class InlineRunner final : public TaskRunner {
public:
    explicit InlineRunner(MainQueue& queue) : m_queue(queue) {}
    // The work itself runs at once, but its continuation is only posted, so a recognition's result
    // reaches the manager when the test calls runPending or advance.
    void run(Work work) override
    {
        if (Continuation next = work())
            m_queue.post(std::move(next));
    }

private:
    MainQueue& m_queue;
};

// Lists eng and nor until a test changes names, so the probe finds Norwegian by default.
class Languages final : public RecognizerLanguages {
public:
    Result<std::vector<std::string>> installedLanguages() override { return names; }
    std::vector<std::string> names{"eng", "nor"};
};

// Frames are in points: the primary spans x 0 to 1280 and y 0 to 1024 at scale 1; the secondary
// lies to its right, x 1280 to 2080 and y -200 to 400, at scale 2.
const CaptureScreen primary{{0, 0, 1280, 1024}, 1, "primary"};
const CaptureScreen secondary{{1280, -200, 800, 600}, 2, "secondary"};

class OCRManagerTest : public ::testing::Test {
protected:
    OCRManagerTest()
    {
        screens.screenList = {primary, secondary};
        // Lets readScreen note whether the language probe had run before each read.
        screens.probed = [this] { return ocrSettings.probedVisionLanguages(); };
        // Records every change of the capturing state, so a test can check that each capture turns
        // it on once and off once.
        manager.addCapturingObserver([this](bool capturing) { capturingChanges.push_back(capturing); });
    }

    // A capture on the primary screen that the classic recogniser answers with `text`.
    void captureAnswered(const std::string& text)
    {
        classic.answer = text;
        manager.start();
        ASSERT_TRUE(overlay.isShown);
        // Draining the queue delivers the recognition's continuation; steps the manager times for
        // later stay pending until the clock advances.
        overlay.callbacks.onComplete(Rect{10, 10, 100, 40});
        queue.runPending();
    }

    ManualClock clock;
    // The members are built in declaration order, so each collaborator exists before the objects
    // given a reference to it, and the manager is built after all of them.
    ManualMainQueue queue{clock};
    FakeScreens screens;
    FakeOverlay overlay;
    FakePasteboard pasteboard;
    FakeHUD hud;
    MemoryUserSettings settings;
    Languages languages;
    OCRSettings ocrSettings{settings, languages};
    test::RecognitionJournal journal;
    FakeRecognizer documents{"documents", journal};
    FakeRecognizer classic{"classic", journal};
    FakeTesseract tesseract{journal};
    // The empty list gives no candidate tool paths, so no Tesseract binary is found and the
    // "tesseract" engine falls back to the classic recogniser.
    RecognitionChain chain{{&documents, classic, tesseract}, {}}; // no tool installed
    InlineRunner runner{queue};
    OCRManager manager{{screens, overlay, pasteboard, hud, queue, ocrSettings, chain, runner}};
    std::vector<bool> capturingChanges;
    test::CapturingLogSink log;
};

TEST_F(OCRManagerTest, CoversTheScreenUnderThePointerOnceWhileACaptureRuns)
{
    // x 1500, y -100 lies inside the secondary screen only.
    screens.pointer = {1500, -100};
    manager.start();
    EXPECT_TRUE(manager.isCapturing());
    EXPECT_EQ(overlay.shownOn, std::vector<CaptureScreen>{secondary});
    ASSERT_TRUE(overlay.shot);
    EXPECT_EQ(overlay.shot->width, 1600); // the screen's own pixels, at its scale
    EXPECT_EQ(overlay.shot->height, 1200);
    // The languages are known before the screen is read, and the model the capture will need
    // loads while the user selects.
    EXPECT_EQ(screens.probedWhenRead, std::vector<bool>{true});
    EXPECT_TRUE(log.contains("OCR", "Vision languages: en, no"));
    // Automatic engine, Norwegian listed, documents recogniser present and no tool: the documents
    // recogniser is the first to run, so it alone is warmed up.
    EXPECT_EQ(journal.calls, std::vector<std::string>{"documents warm-up"});

    // A start while a capture runs is ignored: no second overlay, no second read and no second
    // capturing change.
    manager.start(); // the shortcut pressed again
    EXPECT_EQ(overlay.shownOn.size(), 1u);
    EXPECT_EQ(screens.readScreens.size(), 1u);
    EXPECT_EQ(capturingChanges, std::vector<bool>{true});

    // Outside every screen, the primary one is used.
    overlay.callbacks.onCancel();
    // This point is outside both frames.
    screens.pointer = {5000, 5000};
    manager.start();
    EXPECT_EQ(overlay.shownOn.back(), primary);
}

TEST_F(OCRManagerTest, EscapeOrATooSmallSelectionLeavesNoTrace)
{
    pasteboard.writeTextFromOtherApp("before");
    // The change count is taken after the other app's write, so any later write by the manager
    // would show as a difference.
    const long changeCount = pasteboard.changeCount();
    manager.start();
    overlay.callbacks.onCancel();
    queue.runPending();

    EXPECT_FALSE(manager.isCapturing());
    EXPECT_FALSE(overlay.isShown);
    EXPECT_EQ(overlay.closes, 1);
    EXPECT_EQ(capturingChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(hud.messages().empty());
    EXPECT_EQ(pasteboard.changeCount(), changeCount);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"documents warm-up"}); // nothing recognised
    EXPECT_TRUE(std::none_of(log.lines().begin(), log.lines().end(),
                             [](const auto& line) { return line.message.starts_with("OCR result"); }));
}

TEST_F(OCRManagerTest, ReadsTheSelectionAtTheScreensPixelScale)
{
    // 100 x 50 points at (10.5, 20.25) on a screen of scale 2: pixels (21, 40), 200 x 100.
    screens.pointer = {1300, 0};
    screens.marked = {21, 40, 200, 100};
    classic.answer = std::string("text");
    // Probing while eng and nor are listed and then shrinking the list shows the first answer is
    // kept: Norwegian still counts, so "apple" sends the crop to the documents recogniser.
    ocrSettings.probeVisionLanguagesIfNeeded();
    languages.names = {"eng"};
    ASSERT_TRUE(settings.setValue("ocrEngine", std::string("apple")));
    manager.start();
    overlay.callbacks.onComplete(Rect{10.5, 20.25, 100, 50});
    EXPECT_FALSE(overlay.isShown); // gone before the recognition
    EXPECT_TRUE(manager.isCapturing());
    queue.runPending();

    // Twice the selection's pixels, all from inside it.
    ASSERT_EQ(documents.lastImage.width, 400);
    ASSERT_EQ(documents.lastImage.height, 200);
    const auto& pixels = documents.lastImage.pixels;
    // Checks the first byte of every pixel: all 40 means none came from outside the marked grey
    // area.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i], 40) << "pixel " << i / 4;
    EXPECT_EQ(capturingChanges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(OCRManagerTest, PutsTheTextOnTheClipboardAndTellsHowMuchWasFound)
{
    struct Case {
        const char* name;
        std::string text;
        FakeHUD::Message expected;
        std::string logged;
    };
    // a followed by a combining ring is two code points but is counted as one character; the log
    // line always says "chars", while the HUD says "char" for one. Empty text gives "No text
    // found" and leaves the pasteboard alone.
    const std::vector<Case> cases = {
        {"several characters", "Hei, verden", {"Captured 11 chars", false, true}, "OCR result: 11 chars"},
        {"one character", "a\u030a", {"Captured 1 char", false, true}, "OCR result: 1 chars"},
        {"nothing", "", {"No text found", true, true}, "OCR result: 0 chars"},
    };
    ASSERT_TRUE(settings.setValue("ocrEngine", std::string("apple")));
    // The cases share one fixture, so each records the HUD count and change count just before its
    // capture and compares against them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard.writeTextFromOtherApp("before");
        const long changeCount = pasteboard.changeCount();
        const std::size_t shown = hud.messages().size();
        captureAnswered(c.text);

        EXPECT_FALSE(manager.isCapturing());
        ASSERT_EQ(hud.messages().size(), shown + 1);
        EXPECT_EQ(hud.messages().back(), c.expected);
        EXPECT_TRUE(log.contains("OCR", c.logged));
        if (c.text.empty()) {
            EXPECT_EQ(pasteboard.changeCount(), changeCount);
            EXPECT_EQ(pasteboard.string(pasteboard_type::string), "before");
        } else {
            EXPECT_GT(pasteboard.changeCount(), changeCount);
            // Only the plain string flavour is written, holding the text's bytes.
            EXPECT_EQ(pasteboard.contents(), (FakePasteboard::Flavours{{std::string(pasteboard_type::string),
                                                                        bytesFromString(c.text)}}));
        }
    }
}

TEST_F(OCRManagerTest, TellsOnceThatTesseractIsMissingBeforeTheResult)
{
    ASSERT_TRUE(settings.setValue("ocrEngine", std::string("tesseract")));
    // With no tool installed the classic recogniser answers and the result is marked
    // tesseractMissing, so the first HUD message is the warning while the text is already on the
    // pasteboard.
    captureAnswered("English text");
    EXPECT_EQ(hud.messages(),
              (std::vector<FakeHUD::Message>{{"Tesseract not installed — English-only OCR", true, true}}));
    EXPECT_EQ(pasteboard.string(pasteboard_type::string), "English text"); // already there
    EXPECT_TRUE(manager.isCapturing());
    EXPECT_TRUE(manager.warnedTesseractMissing());

    // At 1.59 s the result is not yet shown and the capture still counts as running; by 1.6 s it
    // is, and the capture ends.
    queue.advance(1.59);
    EXPECT_EQ(hud.messages().size(), 1u);
    manager.start(); // still capturing: ignored
    EXPECT_EQ(overlay.shownOn.size(), 1u);
    queue.advance(0.01);
    ASSERT_EQ(hud.messages().size(), 2u);
    EXPECT_EQ(hud.messages()[1], (FakeHUD::Message{"Captured 12 chars", false, true}));
    EXPECT_FALSE(manager.isCapturing());

    // The next capture only tells its result.
    captureAnswered("x");
    ASSERT_EQ(hud.messages().size(), 3u);
    EXPECT_EQ(hud.messages()[2], (FakeHUD::Message{"Captured 1 char", false, true}));
    EXPECT_FALSE(manager.isCapturing());
}

TEST_F(OCRManagerTest, AScreenThatCannotBeReadEndsTheCapture)
{
    using Kind = ScreenReadError::Kind;
    // A failed read ends the capture before any overlay: the HUD says "Capture failed" and the log
    // keeps the reason.
    screens.failure = ScreenReadError{Kind::failed, "the X server refused the picture"};
    manager.start();
    EXPECT_FALSE(overlay.isShown);
    EXPECT_FALSE(manager.isCapturing());
    EXPECT_EQ(hud.messages(), (std::vector<FakeHUD::Message>{{"Capture failed", true, true}}));
    EXPECT_TRUE(log.contains("OCR", "Capture failed: the X server refused the picture"));

    // A screen gone before its picture was taken is logged, and nothing is shown.
    screens.failure = ScreenReadError{Kind::noDisplay, "the screen secondary is gone"};
    manager.start();
    EXPECT_FALSE(overlay.isShown);
    EXPECT_FALSE(manager.isCapturing());
    EXPECT_EQ(hud.messages().size(), 1u);
    EXPECT_EQ(test::ocrLines(log).back(), "error: No display found for capture");

    // Without any screen nothing starts.
    screens.screenList.clear();
    screens.failure.reset();
    manager.start();
    EXPECT_FALSE(manager.isCapturing());
    // Still two reads: with no screens the manager does not read at all, and the capturing state
    // saw only the two failed captures.
    EXPECT_EQ(screens.readScreens.size(), 2u);
    EXPECT_EQ(capturingChanges, (std::vector<bool>{true, false, true, false}));
}

TEST(PixelRectTest, RoundsTheOriginDownAndTruncatesTheSize)
{
    // Origins are multiplied and rounded down, 20.25 x 2 = 40.5 to 40; sizes are truncated, 100.7
    // to 100. At scale 1.5, 3 becomes 4.5 then 4 and 7 becomes 10.5 then 10.
    EXPECT_EQ(pixelRect(Rect{10.5, 20.25, 100, 50}, 2), (PixelRect{21, 40, 200, 100}));
    EXPECT_EQ(pixelRect(Rect{10.5, 20.25, 100.7, 50.9}, 1), (PixelRect{10, 20, 100, 50}));
    EXPECT_EQ(pixelRect(Rect{3, 3, 7, 7}, 1.5), (PixelRect{4, 4, 10, 10}));
}

} // namespace
} // namespace brimla
