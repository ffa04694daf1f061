#include "historywindow/MenuBarView.h"

#include "historywindow/HistoryWindowView.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "shortcuts/ShortcutStore.h"
#include "unit/picker/PickerTestSupport.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

using Keys = MenuBarView::Keys;
using Action = MenuBarView::KeyAction;
using Mods = MenuBarView::Modifiers;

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
    void setChrome(const HistoryWindowChrome& shown) override { chrome = shown; }
    void setSearchText(const std::string& text) override { search = text; }
    void setHighlighted(const std::optional<UUID>& id) override { highlighted = id; }
    void setChipEnabled(PickerChip chip, bool enabled) override { chips[chip] = enabled; }
    void setClearConfirmationShown(bool on) override { confirming = on; }
    void close(bool hide) override
    {
        closed = true;
        hidApplication = hide;
    }

    HistoryWindowChrome chrome;
    std::vector<ClipboardItem> shown;
    std::size_t totalCount = 0;
    std::string search;
    std::optional<UUID> highlighted;
    std::map<PickerChip, bool> chips;
    bool confirming = false;
    bool closed = false;
    bool hidApplication = false;
};

TEST(MenuBarKeyMapTest, EveryKeyOfTheMap)
{
    const Mods none{}, shift{true, false, false}, option{false, true, false}, command{false, false, true},
        commandShift{true, false, true}, commandOption{false, true, true};
    const struct {
        const char* what;
        int keyCode;
        Mods mods;
        Action expected;
    } cases[] = {
        {"Return pastes", Keys::returnKey, none, Action::paste},
        {"Shift-Return pastes plain", Keys::returnKey, shift, Action::pastePlain},
        {"Option-Delete deletes", Keys::deleteKey, option, Action::deleteItem},
        {"Delete alone is the search field's", Keys::deleteKey, none, Action::unused},
        {"Escape", Keys::escape, shift, Action::escape},
        {"Down", Keys::downArrow, none, Action::moveDown},
        {"Up", Keys::upArrow, command, Action::moveUp},
        {"Cmd-R rich", Keys::r, command, Action::pasteRich},
        {"Cmd-T plain", Keys::t, command, Action::pastePlain},
        {"Cmd-L translates", Keys::l, command, Action::translatePrimary},
        {"Cmd-Shift-L, second language", Keys::l, commandShift, Action::translateSecondary},
        {"Cmd-J JSON", Keys::j, command, Action::pasteJSON},
        {"Cmd-Option-J AI JSON", Keys::j, commandOption, Action::aiJSON},
        {"Cmd-M Markdown", Keys::m, command, Action::pasteMarkdown},
        {"Cmd-Option-M AI Markdown", Keys::m, commandOption, Action::aiMarkdown},
        {"M without Cmd is typing", Keys::m, option, Action::unused},
        {"R without Cmd is typing", Keys::r, shift, Action::unused},
        {"other keys pass on", 49, command, Action::unused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarView::resolveKey(c.keyCode, c.mods), c.expected) << c.what;
}

class MenuBarViewTest : public ::testing::Test, public test::PickerFixture {
protected:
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
    std::vector<std::string> listedTexts() const
    {
        std::vector<std::string> texts;
        for (const ClipboardItem& item : window.shown)
            texts.push_back(item.textContent.value_or("<image>"));
        return texts;
    }
    bool press(int keyCode, Mods mods = {}) { return menu.handleKey(keyCode, mods); }

    FakeKeyboardLayout layout;
    // Before the menu, which closes itself on it when it goes.
    RecordingWindow window;
    MenuBarView menu{{pasteboard, clock, hud, paster, settings, layout, keychain, aiClient, runner, runner},
                     &monitor,
                     *store};
};

TEST_F(MenuBarViewTest, MovesFromNothingHighlightedAndStopAtTheEnds)
{
    menu.open(window, editor);
    EXPECT_TRUE(press(Keys::downArrow)) << "an empty history still takes the arrows";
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
        for (int delta : c.moves)
            menu.moveHighlight(delta);
        ASSERT_TRUE(menu.highlightedID().has_value()) << c.what;
        EXPECT_EQ(window.highlighted, menu.highlightedID()) << c.what;
        EXPECT_EQ(store->item(*menu.highlightedID()).value()->textContent, c.expected) << c.what;
        menu.closeMenu(false);
        for (const ClipboardItem& item : store->fetch({}).value())
            store->remove(item.id);
        ASSERT_TRUE(store->save().ok());
    }
}

TEST_F(MenuBarViewTest, SearchMatchesTextOrApplicationIgnoringCaseAndIsNotCapped)
{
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
    for (const auto& c : cases) {
        menu.setSearch(c.search);
        EXPECT_EQ(listedTexts(), c.expected) << c.search;
        EXPECT_EQ(menu.highlightedID().has_value(), !c.expected.empty()) << c.search;
    }
    // No cap on search results: they come a page at a time, and moving down past the page reads
    // the next.
    menu.setSearch("note");
    EXPECT_EQ(window.shown.size(), MenuBarView::pageSize);
    for (std::size_t i = 1; i < 120; ++i)
        press(Keys::downArrow);
    EXPECT_EQ(window.shown.size(), 120u);
    EXPECT_FALSE(menu.hasMore());
    EXPECT_EQ(store->item(*menu.highlightedID()).value()->textContent, "note 119") << "the oldest";
    menu.loadMore();
    EXPECT_EQ(window.shown.size(), 120u);

    EXPECT_TRUE(press(Keys::escape));
    EXPECT_EQ(menu.search(), "");
    EXPECT_FALSE(window.closed) << "the first Escape clears the search";
    EXPECT_TRUE(press(Keys::escape));
    EXPECT_TRUE(window.closed);
    EXPECT_TRUE(window.hidApplication);
}

// The header names the stored shortcuts, so that it stays true when the user records others.
TEST_F(MenuBarViewTest, HeaderNamesTheStoredShortcuts)
{
    menu.open(window, editor);
    EXPECT_EQ(window.chrome.shortcutsLine,
              "\u2325\u2318V quick picker \u00b7 \u2325\u2318O capture text (OCR)");
    menu.closeMenu(false);
    ASSERT_TRUE(ShortcutStore::save(settings, {17, 0x100000 | 0x20000}, shortcut_key::ocr).ok()); // ⇧⌘T
    menu.open(window, editor);
    EXPECT_EQ(window.chrome.shortcutsLine,
              "\u2325\u2318V quick picker \u00b7 \u21e7\u2318T capture text (OCR)");
    EXPECT_EQ(window.chrome.captureHelp, "Capture text from screen (\u21e7\u2318T)");
}

TEST_F(MenuBarViewTest, EachActionPutsItsFormOnTheClipboardAndSaysSo)
{
    const std::string table = "Name\tAge\nAda\t36\nAlan\t41";
    const std::string shortcut = "\u2325\u2318V"; // the stored picker shortcut's default
    const Mods command{false, false, true}, shift{true, false, false}, commandOption{false, true, true};
    const struct {
        const char* what;
        std::string text;
        bool image;
        int keyCode;
        Mods mods;
        std::optional<std::string> clipboard; // none: left as it was
        std::vector<FakeHUD::Message> messages;
        bool closes;
    } cases[] = {
        {"Return pastes the item", "hello", false, Keys::returnKey, {}, "hello", {}, true},
        {"Shift-Return pastes plain", "plain me", false, Keys::returnKey, shift, "plain me", {}, true},
        {"Cmd-M pastes the Markdown table",
         table,
         false,
         Keys::m,
         command,
         "| Name | Age |\n| ---- | --- |\n| Ada  | 36  |\n| Alan | 41  |\n",
         {},
         true},
        {"Cmd-J on prose: no table",
         "just words",
         false,
         Keys::j,
         command,
         std::nullopt,
         {{"No table found \u2014 \u2325J in the picker (" + shortcut + ") uses AI", true, true}},
         false},
        {"Cmd-J on an image is ignored", "", true, Keys::j, command, std::nullopt, {}, false},
        {"Shift-Return on an image is ignored", "", true, Keys::returnKey, shift, std::nullopt, {}, false},
        {"Cmd-L on an image",
         "",
         true,
         Keys::l,
         command,
         std::nullopt,
         {{"Can't translate \u2014 not text", true, true}},
         false},
        {"Cmd-Option-M without a key",
         "some text",
         false,
         Keys::m,
         commandOption,
         std::nullopt,
         {{"Add your Anthropic API key in Settings", true, true}},
         true},
    };
    for (const auto& c : cases) {
        pasteboard.clearContents();
        const std::size_t messagesBefore = messages().size();
        const std::size_t chordsBefore = keys.postedChords().size();
        window = RecordingWindow{};
        const ClipboardItem item =
            c.image ? imageItem({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 0) : add(c.text, 0);
        menu.open(window, editor);
        ASSERT_EQ(menu.highlightedID(), item.id) << c.what;
        EXPECT_TRUE(press(c.keyCode, c.mods)) << c.what;
        settle();
        EXPECT_EQ(clipboardText(), c.clipboard) << c.what;
        EXPECT_EQ(keys.postedChords().size() > chordsBefore, c.clipboard.has_value()) << c.what;
        const std::vector<FakeHUD::Message> all = messages();
        const std::vector<FakeHUD::Message> said(all.begin() + static_cast<long>(messagesBefore), all.end());
        if (c.messages.empty()) {
            for (const auto& message : said)
                EXPECT_FALSE(message.isError) << c.what << ": " << message.text;
        } else {
            EXPECT_EQ(said, c.messages) << c.what;
        }
        EXPECT_EQ(window.closed, c.closes) << c.what;
        menu.closeMenu(false);
        store->remove(item.id);
        ASSERT_TRUE(store->save().ok());
    }
}

TEST_F(MenuBarViewTest, PastingMovesTheItemToTheTop)
{
    add("newer", 1);
    const ClipboardItem older = add("older", 50);
    menu.open(window, editor);
    menu.moveHighlight(+1);
    ASSERT_EQ(menu.highlightedID(), older.id);
    EXPECT_TRUE(press(Keys::returnKey));
    settle();
    EXPECT_TRUE(monitor.suppressNextChange);
    menu.open(window, editor);
    EXPECT_EQ(listedTexts(), (std::vector<std::string>{"older", "newer"}));
}

TEST_F(MenuBarViewTest, NothingHighlightedActionKeysAreTakenAndDoNothing)
{
    menu.open(window, editor);
    for (auto [keyCode, mods] :
         {std::pair{Keys::returnKey, Mods{}}, std::pair{Keys::deleteKey, Mods{false, true, false}},
          std::pair{Keys::j, Mods{false, false, true}}})
        EXPECT_TRUE(press(keyCode, mods)) << keyCode;
    settle();
    EXPECT_FALSE(window.closed);
    EXPECT_FALSE(pasted());
    EXPECT_TRUE(messages().empty());
}

TEST_F(MenuBarViewTest, DeleteMovesTheHighlightToANeighbour)
{
    const ClipboardItem a = add("a", 1), b = add("b", 2), c = add("c", 3);
    menu.open(window, editor);
    menu.moveHighlight(+1);
    const Mods option{false, true, false};
    EXPECT_FALSE(press(Keys::deleteKey)) << "plain Delete edits the search field";
    EXPECT_EQ(store->count().value(), 3u);

    EXPECT_TRUE(press(Keys::deleteKey, option));
    EXPECT_EQ(menu.highlightedID(), c.id) << "the item below takes its place";
    EXPECT_TRUE(press(Keys::deleteKey, option));
    EXPECT_EQ(menu.highlightedID(), a.id) << "the last one gone: the one above";
    EXPECT_TRUE(press(Keys::deleteKey, option));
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

TEST_F(MenuBarViewTest, ChipsFollowTheHighlightedItemsConversion)
{
    add("Name\tAge\nAda\t36", 1);
    add("just words", 2);
    menu.open(window, editor);
    EXPECT_FALSE(window.chips[PickerChip::json]) << "not before the conversion landed";
    settle();
    EXPECT_TRUE(window.chips[PickerChip::json]);
    EXPECT_TRUE(window.chips[PickerChip::markdown]);
    menu.moveHighlight(+1);
    settle();
    EXPECT_FALSE(window.chips[PickerChip::json]);
    EXPECT_TRUE(window.chips[PickerChip::plain]);
    EXPECT_TRUE(menu.conversion(*menu.highlightedID()).has_value());
}

} // namespace
} // namespace brimla
