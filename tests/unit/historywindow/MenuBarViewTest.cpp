/*
 * Tests for MenuBarView: first its static key map, then the menu driven against a RecordingWindow
 * that keeps whatever the menu last told it. The fixture tests add items to a shared store, open
 * the menu on the window, drive it by keys or direct calls, then run the manual queue, the runner
 * or settle() before checking what the window, clipboard, store and HUD show. Tests that loop over
 * cases reset the window and remove their items after each case, so every case starts from an
 * empty history and its item is the one highlighted on opening.
 */
#include "historywindow/MenuBarView.h"

#include "adapters/fake/FakeKeyboardLayout.h"
#include "historywindow/HistoryWindowView.h"
#include "platform/KeyEvents.h"
#include "shortcuts/ShortcutStore.h"
#include "support/PickerTestSupport.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

using Action = MenuBarView::KeyAction;
using Mods = MenuBarView::Modifiers;

// Each override stores its latest argument in a public field for the test to read. The exception
// is appendItems, which extends `shown`, so paging can be counted by its size.
class RecordingWindow final : public HistoryWindowView {
public:
    void showItems(const std::vector<ClipboardItem>& visible, std::size_t total) override
    {
        shown = visible;
        totalCount = total;
    }
    void appendItems(const std::vector<ClipboardItem>& more) override
    {
        shown.insert(shown.end(), more.begin(), more.end());
    }
    // The parameter shadows the member `shown`; the assignment goes to `chrome`.
    void setChrome(const HistoryWindowChrome& shown) override { chrome = shown; }
    void setSearchText(const std::string& text) override { search = text; }
    void setHighlighted(const std::optional<UUID>& id) override { highlighted = id; }
    void setChipEnabled(PickerChip chip, bool enabled) override { chips[chip] = enabled; }
    void setClearConfirmationShown(bool on) override { confirming = on; }
    // Records both that the window went and whether the application was hidden: the Escape test
    // expects hiding, while the AI actions expect it not to happen.
    void close(bool hide) override
    {
        closed = true;
        hidApplication = hide;
    }

    HistoryWindowChrome chrome;
    std::vector<ClipboardItem> shown;
    // The whole history's size, which is larger than shown.size() when the unsearched list is cut
    // at unsearchedLimit.
    std::size_t totalCount = 0;
    std::string search;
    std::optional<UUID> highlighted;
    // operator[] on a chip never set inserts false, so an untouched chip reads as disabled.
    std::map<PickerChip, bool> chips;
    bool confirming = false;
    bool closed = false;
    bool hidApplication = false;
};

// Covers each action the map yields, plus the fall-through cases: a letter without Command, plain
// Delete and a code the map does not list all resolve to unused and are left to the search field.
TEST(MenuBarKeyMapTest, EveryKeyOfTheMap)
{
    // Mods fields are given in the order shift, option, command, as the names of these constants
    // show.
    const Mods none{}, shift{true, false, false}, option{false, true, false}, command{false, false, true},
        commandShift{true, false, true}, commandOption{false, true, true};
    const struct {
        const char* what;
        int keyCode;
        Mods mods;
        Action expected;
    } cases[] = {
        {"Return pastes", key_code::returnKey, none, Action::paste},
        {"Shift-Return pastes plain", key_code::returnKey, shift, Action::pastePlain},
        {"Option-Delete deletes", key_code::deleteKey, option, Action::deleteItem},
        {"Delete alone is the search field's", key_code::deleteKey, none, Action::unused},
        {"Escape", key_code::escape, shift, Action::escape},
        {"Down", key_code::downArrow, none, Action::moveDown},
        {"Up", key_code::upArrow, command, Action::moveUp},
        {"Cmd-R rich", key_code::r, command, Action::pasteRich},
        {"Cmd-T plain", key_code::t, command, Action::pastePlain},
        {"Cmd-L translates", key_code::l, command, Action::translatePrimary},
        {"Cmd-Shift-L, second language", key_code::l, commandShift, Action::translateSecondary},
        {"Cmd-J JSON", key_code::j, command, Action::pasteJSON},
        {"Cmd-Option-J AI JSON", key_code::j, commandOption, Action::aiJSON},
        {"Cmd-M Markdown", key_code::m, command, Action::pasteMarkdown},
        {"Cmd-Option-M AI Markdown", key_code::m, commandOption, Action::aiMarkdown},
        {"M without Cmd is typing", key_code::m, option, Action::unused},
        {"R without Cmd is typing", key_code::r, shift, Action::unused},
        {"other keys pass on", 49, command, Action::unused},
    };
    // The streamed `what` names the failing row, because every row runs in one test.
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarView::resolveKey(c.keyCode, c.mods), c.expected) << c.what;
}

class MenuBarViewTest : public ::testing::Test, public test::PickerFixture {
protected:
    // `age` is in seconds before the clock's now, so a larger age is older and listed lower. It is
    // cast to whole seconds. Each item is saved at once, so a second connection to the file sees
    // it.
    ClipboardItem add(const std::string& text, double age, const std::string& app = "Terminal")
    {
        ClipboardItem item;
        item.id = UUID::random();
        item.textContent = text;
        item.sourceAppName = app;
        item.createdAt = clock.now() - std::chrono::seconds(static_cast<int>(age));
        store->insert(item);
        (void)store->save();
        return item;
    }
    // Image items have no text and are listed as "<image>".
    std::vector<std::string> listedTexts() const
    {
        std::vector<std::string> texts;
        for (const ClipboardItem& item : window.shown)
            texts.push_back(item.textContent.value_or("<image>"));
        return texts;
    }
    // True when the menu took the key; false means the key passes on to the search field.
    bool press(int keyCode, Mods mods = {}) { return menu.handleKey(keyCode, mods); }

    FakeKeyboardLayout layout;
    // Before the menu, which closes itself on it when it goes.
    RecordingWindow window;
    // The menu gets the fixture's collaborators in one bundle, the monitor by pointer and the
    // store by reference.
    MenuBarView menu{
        {pasteboard, queue, clock, hud, paster, settings, layout, keychain, aiClient, runner, runner},
        &monitor,
        *store};
};

// An empty history is checked first: the arrow keys are still taken and nothing becomes
// highlighted.
TEST_F(MenuBarViewTest, MovesFromNothingHighlightedAndStopAtTheEnds)
{
    menu.open(window, editor);
    EXPECT_TRUE(press(key_code::downArrow)) << "an empty history still takes the arrows";
    EXPECT_EQ(menu.highlightedID(), std::nullopt);
    menu.closeMenu(false);

    const struct {
        const char* what;
        std::vector<int> moves;
        std::string expected;
    } cases[] = {
        {"Down from nothing: the first", {1}, "b"},
        {"Up from nothing: the last", {-1}, "d"},
        {"Down stops at the last", {1, 1, 1, 1}, "d"},
        {"Up stops at the first", {-1, -5}, "b"},
    };
    for (const auto& c : cases) {
        // Ages 1 to 4 make "a" the newest and first listed, so the menu opens on it.
        const ClipboardItem first = add("a", 1);
        add("b", 2), add("c", 3), add("d", 4);
        menu.open(window, editor);
        ASSERT_EQ(menu.highlightedID(), first.id) << "opens on the first item";
        // Another process deletes the highlighted item: the window lists the rest, none lit.
        auto other = HistoryStore::open(home / "clipboard.store").value();
        other->remove(first.id);
        ASSERT_TRUE(other->save().ok());
        ASSERT_TRUE(store->changedElsewhere().value());
        menu.reload();
        ASSERT_EQ(menu.highlightedID(), std::nullopt) << c.what;
        // From no highlight, +1 lands on the first listed item ("b") and -1 on the last ("d").
        // Further moves stop at the ends; for example {-1, -5} goes to "d" and then back to "b".
        for (int delta : c.moves)
            menu.moveHighlight(delta);
        ASSERT_TRUE(menu.highlightedID().has_value()) << c.what;
        EXPECT_EQ(window.highlighted, menu.highlightedID()) << c.what;
        EXPECT_EQ(store->item(*menu.highlightedID()).value()->textContent, c.expected) << c.what;
        menu.closeMenu(false);
        // Empties the store so the next case adds a fresh four items.
        for (const ClipboardItem& item : store->fetch({}).value())
            store->remove(item.id);
        ASSERT_TRUE(store->save().ok());
    }
}

TEST_F(MenuBarViewTest, FollowsAnotherProcesssChangesOnlyWhileOpen)
{
    add("mine", 1);
    // Taken before opening, so the check after closing compares with what was already queued.
    const std::size_t idle = queue.pendingCount();
    menu.open(window, editor);
    auto other = HistoryStore::open(home / "clipboard.store").value();
    ClipboardItem theirs;
    theirs.id = UUID::random();
    theirs.textContent = "theirs";
    theirs.createdAt = clock.now();
    other->insert(theirs);
    ASSERT_TRUE(other->save().ok());
    // Only due tasks run. The watch fires after storeWatchInterval, so the other connection's
    // insert appears only once the queue has been advanced.
    queue.runPending();
    EXPECT_EQ(listedTexts(), std::vector<std::string>{"mine"}) << "read at the next look";
    queue.advance(MenuBarView::storeWatchInterval);
    // "theirs" was created at now and "mine" a second earlier, so "theirs" is listed first.
    EXPECT_EQ(listedTexts(), (std::vector<std::string>{"theirs", "mine"}));

    menu.closeMenu(false);
    // Closing removes the watch from the queue, leaving the pending count where it was before
    // opening.
    EXPECT_EQ(queue.pendingCount(), idle) << "a closed window does not look";
}

TEST_F(MenuBarViewTest, SearchMatchesTextOrApplicationIgnoringCaseAndIsNotCapped)
{
    // 120 notes aged 1000 to 1119 s, older than the two named items, give 122 in all. Without a
    // search, the window shows only unsearchedLimit items, while totalCount still reports 122.
    for (int i = 0; i < 120; ++i)
        add("note " + std::to_string(i), 1000 + i);
    add("Grocery list", 1, "Text Editor");
    add("ssh key", 2, "KeyStore Browser");
    menu.open(window, editor);
    EXPECT_EQ(window.shown.size(), MenuBarView::unsearchedLimit);
    EXPECT_EQ(window.totalCount, 122u);

    const struct {
        const char* search;
        std::vector<std::string> expected;
    } cases[] = {
        {"GROCERY", {"Grocery list"}}, {"text edit", {"Grocery list"}}, // only the application's name matches
        {"keystore", {"ssh key"}},                                      // ditto, in another case
        {"key", {"ssh key"}}, // text and name both match: listed once
        {"nothing like it", {}},
    };
    // Each search replaces the listing. Something is highlighted exactly when something matched.
    for (const auto& c : cases) {
        menu.setSearch(c.search);
        EXPECT_EQ(listedTexts(), c.expected) << c.search;
        EXPECT_EQ(menu.highlightedID().has_value(), !c.expected.empty()) << c.search;
    }
    // No cap on search results: they come a page at a time, and moving down past the page reads
    // the next.
    menu.setSearch("note");
    EXPECT_EQ(window.shown.size(), MenuBarView::pageSize);
    // 119 presses walk from the first note to the 120th. Each step past the loaded page reads the
    // next one, ending with all 120 shown and nothing more to read. The last is "note 119", whose
    // age of 1119 s makes it the oldest.
    for (std::size_t i = 1; i < 120; ++i)
        press(key_code::downArrow);
    EXPECT_EQ(window.shown.size(), 120u);
    EXPECT_FALSE(menu.hasMore());
    EXPECT_EQ(store->item(*menu.highlightedID()).value()->textContent, "note 119") << "the oldest";
    // With nothing left to read, loadMore leaves the listing as it is.
    menu.loadMore();
    EXPECT_EQ(window.shown.size(), 120u);

    EXPECT_TRUE(press(key_code::escape));
    EXPECT_EQ(menu.search(), "");
    EXPECT_FALSE(window.closed) << "the first Escape clears the search";
    EXPECT_TRUE(press(key_code::escape));
    EXPECT_TRUE(window.closed);
    EXPECT_TRUE(window.hidApplication);
}

// The header names the stored shortcuts, so that it stays true when the user records others.
TEST_F(MenuBarViewTest, HeaderNamesTheStoredShortcuts)
{
    menu.open(window, editor);
    // Both chords come from stored shortcuts; at this point they are the defaults.
    EXPECT_EQ(window.chrome.shortcutsLine,
              "\u2325\u2318V quick picker \u00b7 \u2325\u2318O capture text (OCR)");
    menu.closeMenu(false);
    // Saves a new OCR shortcut, then reopens the menu; the second opening's header and capture
    // help show the new chord.
    ASSERT_TRUE(
        ShortcutStore::save(settings, {17, 0x100000 | 0x20000}, setting::ocrShortcut.key).ok()); // ⇧⌘T
    menu.open(window, editor);
    EXPECT_EQ(window.chrome.shortcutsLine,
              "\u2325\u2318V quick picker \u00b7 \u21e7\u2318T capture text (OCR)");
    EXPECT_EQ(window.chrome.captureHelp, "Capture text from screen (\u21e7\u2318T)");
}

// A local paste says nothing when it works; a failure says why and keeps the window up.
TEST_F(MenuBarViewTest, EachActionPutsItsFormOnTheClipboardAndSaysOnlyWhatFailed)
{
    // Tab-separated with a header row; the Markdown and JSON cases expect it turned into a table
    // and a list of objects.
    const std::string table = "Name\tAge\nAda\t36\nAlan\t41";
    const std::string shortcut = "\u2325\u2318V"; // the stored picker shortcut's default
    const Mods command{false, false, true}, shift{true, false, false}, commandOption{false, true, true},
        commandShift{true, false, true};
    // blankTextOverAPicture gives an item whitespace text plus image data, which the format
    // actions treat as an image.
    enum class Shape { text, image, blankTextOverAPicture };
    const struct {
        const char* what;
        std::string text;
        Shape shape;
        int keyCode;
        Mods mods;
        // The pasteboard is cleared before each case, so nullopt means the action wrote nothing.
        std::optional<std::string> clipboard; // none: left as it was
        std::vector<FakeHUD::Message> messages;
        bool closes;
    } cases[] = {
        {"Return pastes the item", "hello", Shape::text, key_code::returnKey, {}, "hello", {}, true},
        {"Shift-Return pastes plain",
         "plain me",
         Shape::text,
         key_code::returnKey,
         shift,
         "plain me",
         {},
         true},
        {"Cmd-R pastes rich text", "*rich* me", Shape::text, key_code::r, command, "rich me\n", {}, true},
        {"Cmd-R with nothing to format",
         " ",
         Shape::blankTextOverAPicture,
         key_code::r,
         command,
         std::nullopt,
         {{"Nothing to format", true, true}},
         false},
        {"Cmd-M pastes the Markdown table",
         table,
         Shape::text,
         key_code::m,
         command,
         "| Name | Age |\n| ---- | --- |\n| Ada  | 36  |\n| Alan | 41  |\n",
         {},
         true},
        {"Cmd-J pastes the table's JSON",
         table,
         Shape::text,
         key_code::j,
         command,
         "[\n  {\"Name\": \"Ada\", \"Age\": \"36\"},\n  {\"Name\": \"Alan\", \"Age\": \"41\"}\n]",
         {},
         true},
        {"Cmd-J on prose: no table",
         "just words",
         Shape::text,
         key_code::j,
         command,
         std::nullopt,
         {{"No table found \u2014 \u2325J in the picker (" + shortcut + ") uses AI", true, true}},
         false},
        {"Cmd-M on blank text over a picture",
         " ",
         Shape::blankTextOverAPicture,
         key_code::m,
         command,
         std::nullopt,
         {{"Image \u2014 use \u2325M or \u2325J in the picker (" + shortcut + ")", true, true}},
         false},
        {"Cmd-J on an image is ignored", "", Shape::image, key_code::j, command, std::nullopt, {}, false},
        {"Cmd-R on an image is ignored", "", Shape::image, key_code::r, command, std::nullopt, {}, false},
        {"Shift-Return on an image is ignored",
         "",
         Shape::image,
         key_code::returnKey,
         shift,
         std::nullopt,
         {},
         false},
        {"Cmd-L on an image",
         "",
         Shape::image,
         key_code::l,
         command,
         std::nullopt,
         {{"Can't translate \u2014 not text", true, true}},
         false},
        {"Cmd-Option-M without a key",
         "some text",
         Shape::text,
         key_code::m,
         commandOption,
         std::nullopt,
         {{"Add your Anthropic API key in Settings", true, true}},
         false},
        {"Cmd-Shift-L without a key",
         "some text",
         Shape::text,
         key_code::l,
         commandShift,
         std::nullopt,
         {{"Add your Anthropic API key in Settings", true, true}},
         false},
    };
    const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Counts are taken before each case so that only this case's messages and posted chords are
    // compared.
    for (const auto& c : cases) {
        pasteboard.clearContents();
        const std::size_t messagesBefore = messages().size();
        const std::size_t chordsBefore = keys.postedChords().size();
        window = RecordingWindow{};
        ClipboardItem item;
        switch (c.shape) {
        case Shape::text:
            item = add(c.text, 0);
            break;
        case Shape::image:
            item = imageItem(png, 0);
            break;
        // Adds the text item, then attaches PNG data and updates the store, so the item carries
        // both.
        case Shape::blankTextOverAPicture:
            item = add(c.text, 0);
            item.imageData = png;
            store->update(item);
            ASSERT_TRUE(store->save().ok());
            break;
        }
        menu.open(window, editor);
        // The item has age 0 and the store was emptied after the previous case, so it is the
        // newest and highlighted.
        ASSERT_EQ(menu.highlightedID(), item.id) << c.what;
        EXPECT_TRUE(press(c.keyCode, c.mods)) << c.what;
        settle();
        EXPECT_EQ(clipboardText(), c.clipboard) << c.what;
        // A key chord is posted exactly when something reached the clipboard, so a paste happens
        // only together with a clipboard write.
        EXPECT_EQ(keys.postedChords().size() > chordsBefore, c.clipboard.has_value()) << c.what;
        const std::vector<FakeHUD::Message> all = messages();
        // Only the messages said during this case, taken from messagesBefore onwards.
        const std::vector<FakeHUD::Message> said(all.begin() + static_cast<long>(messagesBefore), all.end());
        EXPECT_EQ(said, c.messages) << c.what;
        EXPECT_EQ(window.closed, c.closes) << c.what;
        menu.closeMenu(false);
        store->remove(item.id);
        ASSERT_TRUE(store->save().ok());
    }
    // No case stored a key, so no AI request may have been made.
    EXPECT_TRUE(transport.requests().empty()) << "nothing is sent without a key";
}

// The key is read on a worker. The window stays up until it has been found, so that a missing key
// is told while the user still looks at the window; an opening that ended meanwhile drops the action.
TEST_F(MenuBarViewTest, AIActionsCloseTheWindowOnlyOnceTheKeyIsFound)
{
    // Unlike the previous test, a key is stored here, so the AI actions proceed past the key
    // check.
    const Mods command{false, false, true}, commandOption{false, true, true};
    add("Hei verden", 0);
    secrets.put("anthropicAPIKey", "sk-test");
    const struct {
        const char* what;
        int keyCode;
        Mods mods;
        FakeHUD::Message progress;
    } cases[] = {
        {"Cmd-L", key_code::l, command, {"Translating \u2192 EN\u2026", false, false}},
        {"Cmd-Option-J", key_code::j, commandOption, {"Structuring with AI\u2026", false, false}},
    };
    // For each action, the window stays up after the key press and shows no message. Only once the
    // runner has read the key does it close, without hiding the application, and show one progress
    // message. The request itself waits for settle().
    for (const auto& c : cases) {
        window = RecordingWindow{};
        const std::size_t messagesBefore = messages().size();
        const std::size_t requestsBefore = transport.requests().size();
        menu.open(window, editor);
        runner.runAll(); // the highlighted item's conversion
        queue.runPending();
        EXPECT_TRUE(press(c.keyCode, c.mods)) << c.what;
        queue.runPending();
        EXPECT_FALSE(window.closed) << c.what << ": the key is still being read";
        EXPECT_EQ(messages().size(), messagesBefore) << c.what;
        runner.runAll(); // the key read
        queue.runPending();
        EXPECT_TRUE(window.closed) << c.what;
        EXPECT_FALSE(window.hidApplication) << c.what;
        ASSERT_EQ(messages().size(), messagesBefore + 1) << c.what;
        EXPECT_EQ(messages().back(), c.progress) << c.what;
        // The request has not gone yet when the window closes; it is sent only when settle() runs.
        EXPECT_EQ(transport.requests().size(), requestsBefore) << c.what << ": sent after the window went";
        settle(); // the request, which fails
        EXPECT_EQ(transport.requests().size(), requestsBefore + 1) << c.what;
    }

    // Closed, or closed and opened again, before the key was found: nothing happens at all.
    for (const bool reopens : {false, true}) {
        window = RecordingWindow{};
        const std::size_t messagesBefore = messages().size();
        const std::size_t requestsBefore = transport.requests().size();
        menu.open(window, editor);
        EXPECT_TRUE(press(key_code::l, command));
        menu.closeMenu(false);
        window = RecordingWindow{};
        if (reopens)
            menu.open(window, editor);
        settle();
        EXPECT_EQ(messages().size(), messagesBefore) << "reopened: " << reopens;
        EXPECT_EQ(transport.requests().size(), requestsBefore) << "reopened: " << reopens;
        EXPECT_FALSE(window.closed) << "reopened: " << reopens;
        EXPECT_EQ(menu.isOpen(), reopens);
        menu.closeMenu(false);
    }
}

// A format key waits for the item's conversion; the opening it was pressed in must still be on
// when the conversion lands.
TEST_F(MenuBarViewTest, AFormatKeyWaitingForItsConversionDiesWithTheOpening)
{
    add("Name\tAge\nAda\t36", 0);
    const Mods command{false, false, true};
    // Each format key is tried both with and without a reopening after the close.
    for (const int keyCode : {key_code::m, key_code::j, key_code::r}) {
        for (const bool reopens : {false, true}) {
            pasteboard.clearContents();
            window = RecordingWindow{};
            menu.open(window, editor);
            // The conversion started by open() is still waiting in the runner, so the pressed key
            // has to wait for it.
            ASSERT_GT(runner.waiting(), 0u) << "the conversion has not run yet";
            EXPECT_TRUE(press(keyCode, command));
            menu.closeMenu(false);
            window = RecordingWindow{};
            if (reopens)
                menu.open(window, editor);
            // The conversion runs here. Because its opening has ended, the key's action is
            // dropped: nothing is put on the clipboard and nothing is pasted.
            settle();
            EXPECT_EQ(clipboardText(), std::nullopt) << keyCode << ", reopened: " << reopens;
            EXPECT_FALSE(pasted()) << keyCode << ", reopened: " << reopens;
            EXPECT_FALSE(window.closed) << keyCode << ", reopened: " << reopens;
            menu.closeMenu(false);
        }
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(MenuBarViewTest, PastingMovesTheItemToTheTop)
{
    // "newer" (age 1) is first and "older" (age 50) second, so one move down highlights "older".
    add("newer", 1);
    const ClipboardItem older = add("older", 50);
    menu.open(window, editor);
    menu.moveHighlight(+1);
    ASSERT_EQ(menu.highlightedID(), older.id);
    EXPECT_TRUE(press(key_code::returnKey));
    settle();
    // The paste sets the monitor's suppressNextChange flag. The reopened list then shows the
    // pasted item first.
    EXPECT_TRUE(monitor.suppressNextChange);
    menu.open(window, editor);
    EXPECT_EQ(listedTexts(), (std::vector<std::string>{"older", "newer"}));
}

TEST_F(MenuBarViewTest, NothingHighlightedActionKeysAreTakenAndDoNothing)
{
    menu.open(window, editor);
    // With an empty history, Return, Option-Delete and Cmd-J are still taken, yet none of them
    // closes the window, pastes or shows a message.
    for (auto [keyCode, mods] :
         {std::pair{key_code::returnKey, Mods{}}, std::pair{key_code::deleteKey, Mods{false, true, false}},
          std::pair{key_code::j, Mods{false, false, true}}})
        EXPECT_TRUE(press(keyCode, mods)) << keyCode;
    settle();
    EXPECT_FALSE(window.closed);
    EXPECT_FALSE(pasted());
    EXPECT_TRUE(messages().empty());
}

TEST_F(MenuBarViewTest, DeleteMovesTheHighlightToANeighbour)
{
    // "a" is newest; one move down highlights "b".
    const ClipboardItem a = add("a", 1), b = add("b", 2), c = add("c", 3);
    menu.open(window, editor);
    menu.moveHighlight(+1);
    const Mods option{false, true, false};
    EXPECT_FALSE(press(key_code::deleteKey)) << "plain Delete edits the search field";
    EXPECT_EQ(store->count().value(), 3u);

    // Deleting "b" moves the highlight to "c" below it. "c" is then last, so deleting it moves the
    // highlight up to "a". Deleting "a" leaves the list and the highlight empty.
    EXPECT_TRUE(press(key_code::deleteKey, option));
    EXPECT_EQ(menu.highlightedID(), c.id) << "the item below takes its place";
    EXPECT_TRUE(press(key_code::deleteKey, option));
    EXPECT_EQ(menu.highlightedID(), a.id) << "the last one gone: the one above";
    EXPECT_TRUE(press(key_code::deleteKey, option));
    EXPECT_EQ(menu.highlightedID(), std::nullopt);
    EXPECT_EQ(window.highlighted, std::nullopt);
    EXPECT_EQ(store->count().value(), 0u);
    EXPECT_TRUE(window.shown.empty());
    (void)b;
}

TEST_F(MenuBarViewTest, ClearEmptiesTheHistoryOnlyWhenConfirmed)
{
    add("a", 1), add("b", 2);
    menu.open(window, editor);
    // confirmClear without a preceding askToClear clears nothing.
    menu.confirmClear();
    EXPECT_EQ(store->count().value(), 2u) << "nothing cleared without asking";
    menu.askToClear();
    EXPECT_TRUE(window.confirming);
    menu.cancelClear();
    EXPECT_FALSE(window.confirming);
    EXPECT_EQ(store->count().value(), 2u);
    menu.askToClear();
    menu.confirmClear();
    EXPECT_FALSE(window.confirming);
    EXPECT_EQ(store->count().value(), 0u);
    EXPECT_TRUE(window.shown.empty());
    EXPECT_EQ(menu.highlightedID(), std::nullopt);
}

TEST_F(MenuBarViewTest, FormatChipsAreEnabledByWhatTheConversionOffers)
{
    // Expected chips per content. Plain text offers rich but not Markdown. Numbers without a
    // header offer JSON but not Markdown. Blank text over a picture offers none of them.
    const struct {
        const char* what;
        std::string text;
        std::optional<std::string> html;
        bool withPicture;
        bool rich, markdown, json;
    } cases[] = {
        {"a table with a header", "Name\tAge\nAda\t36", std::nullopt, false, true, true, true},
        {"formatted text", "Bold move", "<b>Bold</b> move", false, true, true, false},
        {"plain text: its Markdown would be itself", "just words", std::nullopt, false, true, false, false},
        {"numbers without a header", "1\t2\n3\t4", std::nullopt, false, true, false, true},
        {"blank text over a picture: an image", " ", std::nullopt, true, false, false, false},
    };
    for (const auto& c : cases) {
        ClipboardItem item = add(c.text, 0);
        // Extra HTML or picture data is attached by updating the saved item before the menu opens.
        if (c.html)
            item.htmlData = bytesFromString(*c.html);
        if (c.withPicture)
            item.imageData = Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        store->update(item);
        ASSERT_TRUE(store->save().ok());
        window = RecordingWindow{};
        menu.open(window, editor);
        ASSERT_EQ(menu.highlightedID(), item.id) << c.what;
        // All three chips stay off until the item's conversion has landed.
        for (const PickerChip chip : {PickerChip::rich, PickerChip::markdown, PickerChip::json})
            EXPECT_FALSE(window.chips[chip]) << c.what << ": not before the conversion landed";
        // Runs the conversion, which sets the chips from what it offers.
        settle();
        ASSERT_TRUE(menu.conversion(item.id).has_value()) << c.what;
        EXPECT_EQ(window.chips[PickerChip::rich], c.rich) << c.what;
        EXPECT_EQ(window.chips[PickerChip::markdown], c.markdown) << c.what;
        EXPECT_EQ(window.chips[PickerChip::json], c.json) << c.what;
        menu.closeMenu(false);
        store->remove(item.id);
        ASSERT_TRUE(store->save().ok());
    }
}

} // namespace
} // namespace brimla
