/*
 * Tests the clipboard picker: first the pure key map and panel layout functions, then
 * ClipboardPickerController through test::PickerFixture's fakes. Those fakes stand in for the
 * pasteboard, queue, background runner, HUD, key poster, store, settings, secrets and HTTP
 * transport. Showing the picker lists the items and queues a conversion of the current target on
 * the runner; its result is applied on the main queue and updates the detail line and the chips. A
 * key resolves to a selection, which writes the clipboard, may show HUD messages and pastes into
 * the editor after a delay. Tests advance the clock, run the runner and drain the queue
 * explicitly.
 */
#include "picker/ClipboardPickerController.h"

#include "ai/AIProvider.h"
#include "platform/KeyEvents.h"
#include "support/CapturingLogSink.h"
#include "support/PickerTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

using Outcome = ClipboardPickerController::KeyOutcome;
using Format = ConvertFlow::Format;

// Raw key codes fed to resolveKey and handleKey alongside the named key_code constants; with three
// items listed, digit5 lies beyond the list.
constexpr int digit2 = 19, digit3 = 20, digit5 = 23, zeroKey = 29, keypad1 = 83, spaceKey = 49;
// HUD text expected when a text action or a conversion is asked of an image.
const std::string imageMessage = "Image \u2014 \u2325M transcribes it, \u2325J extracts a table";
// Image payload for image items and for an image clipboard; the content test compares a row's
// bytes with it exactly.
const Bytes pngBytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};

// resolveKey is checked without a controller. Its last argument, 3, is the item count, so digit
// keys map 1-based onto items 0 to 2, and a digit past 3 yields a default Outcome, which the cases
// call passing through.
TEST(PickerKeyMapTest, EveryKeyOfTheMap)
{
    const PickerTarget item0 = PickerTarget::item(0), live = PickerTarget::clipboard();
    // Wraps a selection in a select outcome; outcomes of other kinds carry a default selection.
    const auto select = [](PickerSelection s) { return Outcome{Outcome::Kind::select, s}; };
    const struct {
        const char* what;
        int keyCode;
        bool option, shift;
        PickerTarget target;
        Outcome expected;
    } cases[] = {
        {"Return pastes", key_code::returnKey, false, false, item0, select(PickerSelection::paste(item0))},
        {"Return on the clipboard", key_code::returnKey, false, false, live,
         select(PickerSelection::paste(live))},
        {"Shift-Return pastes plain", key_code::returnKey, false, true, item0,
         select(PickerSelection::plain(item0))},
        {"Option-Return translates", key_code::returnKey, true, false, item0,
         select(PickerSelection::translate(item0, false))},
        {"Option-Shift-Return, second language", key_code::returnKey, true, true, item0,
         select(PickerSelection::translate(item0, true))},
        {"T with any modifier", key_code::t, true, true, item0, select(PickerSelection::plain(item0))},
        {"R with any modifier", key_code::r, true, false, live, select(PickerSelection::rich(live))},
        {"M", key_code::m, false, true, item0,
         select(PickerSelection::convert(Format::markdown, false, item0))},
        {"Option-M", key_code::m, true, false, item0,
         select(PickerSelection::convert(Format::markdown, true, item0))},
        {"J", key_code::j, false, false, live, select(PickerSelection::convert(Format::json, false, live))},
        {"Option-J", key_code::j, true, true, live,
         select(PickerSelection::convert(Format::json, true, live))},
        {"Escape", key_code::escape, true, false, item0, {Outcome::Kind::dismiss, {}}},
        {"Down", key_code::downArrow, false, true, item0, {Outcome::Kind::moveDown, {}}},
        {"Up", key_code::upArrow, true, false, item0, {Outcome::Kind::moveUp, {}}},
        {"digit 3 pastes item 3", digit3, false, false, live,
         select(PickerSelection::paste(PickerTarget::item(2)))},
        {"Shift-digit pastes plain", digit2, false, true, item0,
         select(PickerSelection::plain(PickerTarget::item(1)))},
        {"Option-digit translates", digit2, true, false, item0,
         select(PickerSelection::translate(PickerTarget::item(1), false))},
        {"Option-Shift-digit, second language", digit3, true, true, item0,
         select(PickerSelection::translate(PickerTarget::item(2), true))},
        {"digit beyond the list passes through", digit5, false, false, item0, {}},
        {"the 0 key is not a digit", zeroKey, false, false, item0, {}},
        {"keypad digits are not in the map", keypad1, false, false, item0, {}},
        {"any other key", spaceKey, false, false, item0, {}},
    };
    // Option turns paste into translate and Shift turns it into plain or the second language. T,
    // R, Escape and the arrows ignore modifiers, while M and J pass Option on to the conversion.
    for (const auto& c : cases) {
        EXPECT_EQ(ClipboardPickerController::resolveKey(c.keyCode, c.option, c.shift, c.target, 3),
                  c.expected)
            << c.what;
    }
}

TEST(PickerLayoutTest, HeightAndPlacementInsideTheVisibleFrame)
{
    // The heights fit 97 plus 28 per row, with at least one row counted: 97 + 28 = 125 for zero or
    // one item, and 97 + 9 × 28 = 349 for nine.
    EXPECT_EQ(picker_layout::panelHeight(0), 125);
    EXPECT_EQ(picker_layout::panelHeight(1), 125);
    EXPECT_EQ(picker_layout::panelHeight(9), 349);

    // Two screens side by side; the visible frames leave a 24-pixel panel at the top.
    const std::vector<picker_layout::PickerScreen> screens{{{0, 0, 1280, 1024}, {0, 24, 1280, 1000}},
                                                           {{1280, 0, 800, 600}, {1280, 0, 800, 600}}};
    // An origin is the pointer moved 60 left and 12 down, then clamped 10 inside the visible frame
    // of the screen under the pointer. At (1270, 300) the panel would end at 1210 + 400 = 1610, so
    // x becomes 1280 - 400 - 10 = 870.
    const struct {
        const char* what;
        Point pointer;
        Point expected;
    } cases[] = {
        {"hangs below and left of the pointer", {500, 300}, {440, 312}},
        {"near the right edge, 10 inside", {1270, 300}, {1280 - 400 - 10, 312}},
        {"near the left edge, 10 inside", {20, 300}, {10, 312}},
        {"near the bottom, its bottom 10 above the frame's", {500, 1000}, {440, 1024 - 10 - 349}},
        {"on the second screen, kept inside that one", {2070, 590}, {2080 - 410, 600 - 10 - 349}},
        {"off every screen: the first one's frame", {-50, 300}, {10, 312}},
    };
    // From (500, 1000) the panel would reach 1012 + 349 = 1361, past the visible bottom at 24 +
    // 1000, so it is raised to end 10 above that bottom. A pointer on no screen falls back to the
    // first screen's frame.
    for (const auto& c : cases)
        EXPECT_EQ(picker_layout::panelOrigin(c.pointer, screens, 400, 349), c.expected) << c.what;
}

// Gtest fixture that uses the shared picker fixture's members directly.
class PickerControllerTest : public ::testing::Test, public test::PickerFixture {
protected:
    // Three text items, newest first, listed in the picker.
    void showThree(bool liveIsFirst)
    {
        items = {textItem("first", 1), textItem("second", 2), textItem("third", 3)};
        // With liveIsFirst the clipboard repeats item 1, so the picker has no separate clipboard
        // row to start on.
        pasteboard.writeTextFromOtherApp(liveIsFirst ? "first" : "something else");
        // Runs the work queued by the clipboard write before the picker is shown.
        queue.runPending();
        controller.show(view, items, editor);
    }
    std::vector<ClipboardItem> items;
};

// Targets run clipboard, item 0, item 1, item 2, with the clipboard present only when it differs
// from item 1. Moves clamp at both ends, so in the moves {1, 5, 1, 1} the +5 from item 1 stops on
// item 2, and in {1, -3} the -3 from item 0 stops on the clipboard.
TEST_F(PickerControllerTest, MovesStopAtBothEndsAndReachTheClipboardOnlyWhenItDiffersFromItemOne)
{
    const PickerTarget live = PickerTarget::clipboard();
    const auto item = PickerTarget::item;
    const struct {
        const char* what;
        bool liveIsFirst;
        std::vector<int> moves;
        PickerTarget expected;
        std::optional<std::size_t> highlighted;
    } cases[] = {
        {"starts on item 1 when the clipboard holds it", true, {}, item(0), 0},
        {"Up on item 1 stays there", true, {-1}, item(0), 0},
        {"Down then Up", true, {1, -1}, item(0), 0},
        {"Down stops at the last item", true, {1, 5, 1, 1}, item(2), 2},
        {"starts on the clipboard, no row lit", false, {}, live, std::nullopt},
        {"Up on the clipboard does nothing", false, {-1}, live, std::nullopt},
        {"Down from the clipboard reaches item 1", false, {1}, item(0), 0},
        {"Up from item 1 goes back to the clipboard", false, {1, -3}, live, std::nullopt},
    };
    // The same fixture serves every case, so each case ends with dismiss before the next showing.
    for (const auto& c : cases) {
        showThree(c.liveIsFirst);
        for (int delta : c.moves)
            controller.move(delta);
        EXPECT_EQ(controller.target(), c.expected) << c.what;
        EXPECT_EQ(view.highlighted, c.highlighted) << c.what;
        // The detail line names the current target first, whichever row it is.
        EXPECT_EQ(view.detail.rfind(c.expected.isClipboard() ? "Clipboard \u00B7 " : "Item ", 0), 0u)
            << c.what << ": " << view.detail;
        controller.dismiss();
    }
}

TEST_F(PickerControllerTest, ADigitBeyondTheListPassesThroughAndKeepsThePanel)
{
    showThree(true);
    // handleKey returns false for a key it does not use and leaves the panel open; digit 3 with
    // three items is used and closes the panel.
    EXPECT_FALSE(controller.handleKey(digit5, false, false));
    EXPECT_TRUE(view.open);
    EXPECT_TRUE(controller.handleKey(digit3, false, false));
    EXPECT_FALSE(view.open);
}

// Tab-separated text with a header and two rows converts to a table counted as 2 rows × 2 columns,
// the header not counted, which is the same count as the AI case's 1 × 2 for one row of two cells.
TEST_F(PickerControllerTest, AConversionLandsEnablesTheChipsAndIsLoggedOnce)
{
    test::CapturingLogSink log;
    items = {textItem("name\tage\nAnn\t31\nBo\t42", 1)};
    pasteboard.writeTextFromOtherApp("name\tage\nAnn\t31\nBo\t42");
    queue.runPending();
    controller.show(view, items, editor);
    EXPECT_EQ(controller.target(), PickerTarget::item(0));
    // While it runs, the text targets stay enabled.
    EXPECT_EQ(view.detail, "Item 1 \u00B7 \u2026");
    EXPECT_TRUE(view.chips[PickerChip::markdown]);

    // The 12 ms in the log line below is exactly this advance of the manual clock.
    clock.advance(0.012);
    // The conversion runs on the background runner, and its result shows up only once the main
    // queue is drained.
    runner.runAll();
    queue.runPending();
    EXPECT_EQ(view.detail, "Item 1 \u00B7 table 2 \u00D7 2");
    EXPECT_TRUE(view.chips[PickerChip::json]);
    EXPECT_TRUE(log.contains("Picker", "Conversion for item(0): table in 12 ms"));

    // A plain text lands with Markdown and JSON off, rich on.
    controller.dismiss();
    // A single plain-text item, shown after the dismiss.
    items = {textItem("just words", 1)};
    pasteboard.writeTextFromOtherApp("just words");
    queue.runPending();
    controller.show(view, items, editor);
    runner.runAll();
    queue.runPending();
    EXPECT_EQ(view.detail, "Item 1 \u00B7 plain text");
    EXPECT_TRUE(view.chips[PickerChip::rich]);
    EXPECT_FALSE(view.chips[PickerChip::markdown]);
    EXPECT_FALSE(view.chips[PickerChip::json]);
    EXPECT_TRUE(view.chips[PickerChip::translatePrimary]);
}

TEST_F(PickerControllerTest, AConversionThatLandsAfterDismissChangesAndLogsNothing)
{
    test::CapturingLogSink log;
    showThree(true);
    controller.dismiss();
    const std::string detail = view.detail;
    const auto chips = view.chips;
    // The conversion queued by the dismissed showing still runs, but its result is dropped: no
    // detail, chip or log change.
    runner.runAll();
    queue.runPending();
    EXPECT_FALSE(controller.landed(PickerTarget::item(0)));
    EXPECT_EQ(view.detail, detail);
    EXPECT_EQ(view.chips, chips);
    EXPECT_TRUE(log.lines().empty());

    // Nor does one from an earlier showing land in the next.
    showThree(true);
    EXPECT_EQ(runner.waiting(), 1u); // the new showing's own
    // A further showing of the same list; after everything runs, item 1 has landed and a single
    // log line shows that one conversion was reported, not one per showing.
    controller.show(view, items, editor);
    runner.runAll();
    queue.runPending();
    EXPECT_TRUE(controller.landed(PickerTarget::item(0)));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(PickerControllerTest, HoverMovesTheHighlightWithoutStartingAConversion)
{
    showThree(true);
    ASSERT_EQ(runner.waiting(), 1u);
    // Hovering changes the target and the highlight but queues no new conversion, and item 3's
    // detail, with nothing queued for it, reads "empty".
    controller.rowHovered(2);
    EXPECT_EQ(controller.target(), PickerTarget::item(2));
    EXPECT_EQ(view.highlighted, 2u);
    EXPECT_EQ(runner.waiting(), 1u);
    EXPECT_EQ(view.detail, "Item 3 \u00B7 empty");
}

TEST_F(PickerControllerTest, TheContentListsBadgesTitlesTagsAndTheLanguageCodes)
{
    ClipboardItem rich = textItem("formatted", 1);
    rich.htmlData = bytesFromString("<b>formatted</b>");
    items = {rich, imageItem(pngBytes, 2), textItem("", 3)};
    // German as the translation target becomes the first AI chip's label "→ DE"; the second chip
    // carries the second language's code.
    ASSERT_TRUE(settings.setValue("translationTargetLanguage", std::string("German")));
    controller.show(view, items, editor);
    ASSERT_EQ(view.content.rows.size(), 3u);
    // Three rows: 3 × 28 + 97 = 181, the same formula as panelHeight.
    EXPECT_EQ(view.content.height, 3 * 28 + 97);
    EXPECT_EQ(view.content.rows[0].badge, "1");
    EXPECT_EQ(view.content.rows[0].tag, "rich");
    EXPECT_TRUE(view.content.rows[1].isImage);
    EXPECT_EQ(view.content.rows[1].imageBytes(), pngBytes);
    EXPECT_FALSE(view.content.rows[2].tag);
    ASSERT_EQ(view.content.aiChips.size(), 4u);
    EXPECT_EQ(view.content.aiChips[0].label, "\u2192 DE");
    EXPECT_EQ(view.content.aiChips[1].label, "\u2192 NO");
    EXPECT_EQ(view.origin, (Point{440, 412}));
}

// Each action: what the clipboard holds after it, what the HUD said, and whether it pasted.
TEST_F(PickerControllerTest, EachActionsClipboardHUDAndPaste)
{
    const std::string tsv = "name\tage\nAnn\t31\nBo\t42";
    // Columns are padded to the widest cell: "name" is 4 wide, so "Ann" gets one trailing space,
    // and the dashes match each column's width.
    const std::string mdTable = "| name | age |\n| ---- | --- |\n| Ann  | 31  |\n| Bo   | 42  |\n";
    // texts build the listed items with createdAt 1, 2, … in list order; live is what another
    // application put on the clipboard, and nullopt leaves it empty.
    struct Case {
        const char* what;
        std::vector<std::string> texts;  // items, newest first; "<image>" is an image item
        std::optional<std::string> live; // "<image>": an image
        int keyCode;
        bool option, shift;
        std::optional<std::string> clipboard; // plain text afterwards
        std::vector<FakeHUD::Message> hud;
        // suppressed expects the clipboard monitor to be told to skip its next change, as when a
        // recorded item is put back; panelOpen is whether the panel stays after the key.
        bool pasted, suppressed, panelOpen;
    };
    const std::vector<Case> cases = {
        {"Return on item 1 puts it back",
         {"alpha", "beta"},
         "alpha",
         key_code::returnKey,
         false,
         false,
         "alpha",
         {},
         true,
         true,
         false},
        {"digit 2 puts item 2 back",
         {"alpha", "beta"},
         "alpha",
         digit2,
         false,
         false,
         "beta",
         {},
         true,
         true,
         false},
        {"Return on the clipboard pastes what is there",
         {"alpha"},
         "not recorded",
         key_code::returnKey,
         false,
         false,
         "not recorded",
         {},
         true,
         false,
         false},
        {"M on tab-separated text",
         {tsv},
         tsv,
         key_code::m,
         false,
         false,
         mdTable,
         {{"Markdown \u00B7 table 2 \u00D7 2", false, true}},
         true,
         false,
         false},
        {"J on tab-separated text",
         {tsv},
         tsv,
         key_code::j,
         false,
         false,
         "[\n  {\"name\": \"Ann\", \"age\": \"31\"},\n  {\"name\": \"Bo\", \"age\": \"42\"}\n]",
         {{"JSON \u00B7 2 \u00D7 2", false, true}},
         true,
         false,
         false},
        {"M on plain text pastes it unchanged",
         {"words"},
         "words",
         key_code::m,
         false,
         false,
         "words",
         {{"Markdown \u00B7 plain text", false, true}},
         true,
         false,
         false},
        {"J on plain text finds no table",
         {"words"},
         "words",
         key_code::j,
         false,
         false,
         "words",
         {{"No table found \u2014 \u2325J structures it with AI", true, true}},
         false,
         false,
         false},
        {"M on an empty clipboard",
         {},
         std::nullopt,
         key_code::m,
         false,
         false,
         std::nullopt,
         {{"Clipboard is empty", true, true}},
         false,
         false,
         false},
        {"J on an image item",
         {"<image>"},
         "<image>",
         key_code::j,
         false,
         false,
         std::nullopt,
         {{imageMessage, true, true}},
         false,
         false,
         false},
        {"T on an image item",
         {"<image>"},
         "<image>",
         key_code::t,
         false,
         false,
         std::nullopt,
         {{imageMessage, true, true}},
         false,
         false,
         false},
        {"T on the clipboard holding only an image",
         {"text"},
         "<image>",
         key_code::t,
         false,
         false,
         std::nullopt,
         {{imageMessage, true, true}},
         false,
         false,
         false},
        {"Shift-digit 2 pastes item 2 as plain text",
         {"alpha", "beta"},
         "alpha",
         digit2,
         false,
         true,
         "beta",
         {},
         true,
         true,
         false},
        {"R on Markdown pastes rich text",
         {"some **bold**"},
         "some **bold**",
         key_code::r,
         false,
         false,
         "some bold\n",
         {{"Rich text \u00B7 formatted", false, true}},
         true,
         false,
         false},
        {"Option-Return on an image keeps the panel",
         {"<image>"},
         "<image>",
         key_code::returnKey,
         true,
         false,
         std::nullopt,
         {{"Can't translate \u2014 not text", true, true}},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so clipboard, store, HUD and paste counts never carry
        // over; the outer fixture goes unused here.
        test::PickerFixture f;
        std::vector<ClipboardItem> listed;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            listed.push_back(c.texts[i] == "<image>" ? f.imageItem(pngBytes, double(i + 1))
                                                     : f.textItem(c.texts[i], double(i + 1)));
        }
        // An image clipboard is written as a single PNG entry.
        if (c.live == "<image>")
            f.pasteboard.writeFromOtherApp({{"image/png", pngBytes}});
        else if (c.live)
            f.pasteboard.writeTextFromOtherApp(*c.live);
        f.queue.runPending();
        f.controller.show(f.view, listed, f.editor);
        // The picker starts on the clipboard row exactly when the clipboard does not hold item 1.
        EXPECT_EQ(f.controller.target().isClipboard(), !f.controller.liveIsFirstItem());
        // Nothing advances the clock between here and the key, so a renewed item must carry
        // exactly this time.
        const SystemTime shownAt = f.clock.now();
        // Each case's key is used, refusals such as J on an image included.
        EXPECT_TRUE(f.controller.handleKey(c.keyCode, c.option, c.shift));
        EXPECT_EQ(f.view.open, c.panelOpen);
        EXPECT_EQ(f.monitor.suppressNextChange, c.suppressed);
        // The clipboard, HUD and paste are checked only after settling, since the paste follows
        // the key after a delay.
        f.settle();
        EXPECT_EQ(f.clipboardText(), c.clipboard);
        EXPECT_EQ(f.messages(), c.hud);
        EXPECT_EQ(f.pasted(), c.pasted);
        if (c.pasted) {
            EXPECT_EQ(f.editor->activationRequests(), 1);
            EXPECT_EQ(f.keys.postedChords(), (std::vector<KeyChord>{{key_code::v, modifier_flag::command}}));
        }
        if (c.suppressed) {
            // The item put back is renewed: it heads the next list.
            auto newest = f.store->fetch(
                {.textContentEquals = {}, .matchingSearch = {}, .newestFirst = true, .limit = 1});
            ASSERT_TRUE(newest);
            ASSERT_EQ(newest.value().size(), 1u);
            EXPECT_EQ(newest.value()[0].textContent, c.clipboard);
            // The store's newest record is the put-back text, dated the time of the showing.
            EXPECT_EQ(newest.value()[0].createdAt, shownAt);
        }
    }
}

// The paste follows the key by 50 ms: nothing is activated at 49 ms, and the editor is at 51 ms.
TEST_F(PickerControllerTest, ThePasteWaitsFiftyMilliseconds)
{
    showThree(true);
    controller.handleKey(key_code::returnKey, false, false);
    queue.advance(0.049);
    EXPECT_EQ(editor->activationRequests(), 0);
    queue.advance(0.002);
    EXPECT_EQ(editor->activationRequests(), 1);
}

class PickerAITest : public PickerControllerTest {
protected:
    // Sets the transport's reply to a 200 whose JSON body holds the given text as a single text
    // content block with stop reason end_turn.
    void answer(const std::string& text)
    {
        const nlohmann::json body{{"content", {{{"type", "text"}, {"text", text}}}},
                                  {"stop_reason", "end_turn"}};
        transport.setReply(test::jsonResponse(200, body.dump()));
    }
};

TEST_F(PickerAITest, OptionJPastesTheTableTheModelReturned)
{
    secrets.put("anthropicAPIKey", "sk-test");
    // The model's answer is itself JSON with columns and rows, here one row of two cells, so the
    // HUD reports 1 × 2.
    answer(R"({"columns": ["name", "age"], "rows": [["Ann", "31"]]})");
    items = {textItem("Ann is 31 years old", 1)};
    pasteboard.writeTextFromOtherApp("Ann is 31 years old");
    queue.runPending();
    controller.show(view, items, editor);
    controller.handleKey(key_code::j, true, false);
    EXPECT_FALSE(view.open);
    EXPECT_EQ(secrets.lookupCount(), 0); // not on the main thread
    settle();
    // A progress message that is not an error comes first, then the result.
    EXPECT_EQ(messages(), (std::vector<FakeHUD::Message>{{"Structuring with AI\u2026", false, false},
                                                         {"AI \u2192 JSON \u00B7 1 \u00D7 2", false, true}}));
    EXPECT_EQ(clipboardText(), "[\n  {\"name\": \"Ann\", \"age\": \"31\"}\n]");
    EXPECT_TRUE(pasted());
    // Unlike putting back a recorded item, pasting an AI result does not tell the monitor to skip
    // the change.
    EXPECT_FALSE(monitor.suppressNextChange);
}

TEST_F(PickerAITest, WithoutAKeyNothingIsSentAndAKeyStoredLaterIsSeen)
{
    // Gemini is chosen and no geminiAPIKey is stored, so the action stops before any request is
    // sent.
    ASSERT_TRUE(settings.setValue("aiProvider", std::string("gemini")));
    showThree(true);
    controller.handleKey(key_code::j, true, false);
    settle();
    EXPECT_EQ(messages(),
              (std::vector<FakeHUD::Message>{{"Add your Google Gemini API key in Settings", true, true}}));
    EXPECT_TRUE(transport.requests().empty());
    // The clipboard keeps item 1's text and nothing is pasted.
    EXPECT_EQ(clipboardText(), "first");
    EXPECT_FALSE(pasted());

    // The missing key was not remembered.
    secrets.put("geminiAPIKey", "g-key");
    // The reply's content does not matter here; only the single request now sent counts.
    transport.setReply(test::jsonResponse(500, R"({"error": {"message": "overloaded"}})"));
    controller.show(view, items, editor);
    // Option-Return translates item 1, a second AI action once the key exists.
    controller.handleKey(key_code::returnKey, true, false);
    settle();
    EXPECT_EQ(transport.requests().size(), 1u);
}

TEST_F(PickerAITest, TranslationPastesTheAnswerOrTellsWhyNot)
{
    secrets.put("anthropicAPIKey", "sk-test");
    answer("Hallo");
    showThree(true);
    controller.handleKey(key_code::returnKey, true, true); // second language
    settle();
    // The second language's code is NO, shown both while waiting and on success.
    EXPECT_EQ(messages(), (std::vector<FakeHUD::Message>{{"Translating \u2192 NO\u2026", false, false},
                                                         {"Translated \u2192 NO", false, true}}));
    EXPECT_EQ(clipboardText(), "Hallo");
    EXPECT_TRUE(pasted());

    test::CapturingLogSink log;
    transport.setReply(test::jsonResponse(500, R"({"error": {"message": "overloaded"}})"));
    // A second showing; the clipboard written after it must survive the failed translation.
    controller.show(view, items, editor);
    pasteboard.writeTextFromOtherApp("unchanged");
    // Option-digit 2 translates item 2 into the first language, EN here.
    controller.handleKey(digit2, true, false);
    settle();
    // Messages accumulate over both attempts: two from the first attempt, then the second's
    // progress and failure messages.
    ASSERT_EQ(messages().size(), 4u);
    EXPECT_EQ(messages()[2], (FakeHUD::Message{"Translating \u2192 EN\u2026", false, false}));
    EXPECT_EQ(messages()[3].text.rfind("Translation failed: ", 0), 0u) << messages()[3].text;
    EXPECT_TRUE(messages()[3].isError);
    EXPECT_EQ(clipboardText(), "unchanged");
    EXPECT_EQ(keys.postedChords().size(), 1u); // only the first paste
    ASSERT_EQ(log.lines().size(), 1u);
    // The failure is logged at error level with the same text the HUD shows.
    EXPECT_EQ(log.lines()[0].message, messages()[3].text);
    EXPECT_EQ(log.lines()[0].level, LogLevel::error);
}

TEST_F(PickerAITest, AProvidersLongErrorTextIsLoggedCutToItsStart)
{
    secrets.put("anthropicAPIKey", "sk-test");
    // After the "x", two-byte characters: one straddles the cut.
    std::string longText = "x";
    // "x" plus 50000 two-byte characters gives a message of 100001 bytes.
    for (int each = 0; each < 50000; ++each)
        longText += "\u00E9";
    const nlohmann::json body{{"error", {{"message", longText}}}};
    transport.setReply(test::jsonResponse(500, body.dump()));
    test::CapturingLogSink log;
    showThree(true);
    controller.handleKey(digit2, true, false);
    settle();
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& logged = log.lines()[0].message;
    const std::string prefix = "Translation failed: HTTP 500: x";
    EXPECT_EQ(logged.rfind(prefix, 0), 0u) << logged.substr(0, 80);
    // The logged line may exceed the prefix plus maxLogBytes only by a small fixed margin.
    EXPECT_LE(logged.size(), std::string("Translation failed: ").size() + maxLogBytes + 40);
    // Whole characters only, and the cut is said.
    EXPECT_NE(logged.find("\u00E9\u2026 ("), std::string::npos);
}

} // namespace
} // namespace brimla
