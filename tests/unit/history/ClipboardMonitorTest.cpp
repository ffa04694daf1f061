/*
 * Tests ClipboardMonitor against fake pasteboard, workspace and settings adapters and a manual
 * main queue driven by a manual clock, with records written to a HistoryStore in a temporary
 * directory. Each test simulates a copy from another application, advances the queue by one or
 * more poll intervals, and then reads the store newest first. The tests cover when changes are
 * seen, which content is skipped, and how text, rich flavours and images become records. They also
 * check how equal text reuses a record, how the history is trimmed, and what happens without a
 * store or while the store cannot save.
 */
#include "history/ClipboardMonitor.h"

#include "adapters/fake/FakePasteboard.h"
#include "adapters/fake/FakeWorkspace.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "base/ManualMainQueue.h"
#include "history/HistoryStore.h"
#include "platform/PasteboardTypes.h"
#include "platform/SettingKeys.h"
#include "support/CapturingLogSink.h"
#include "support/StoreFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

namespace type = pasteboard_type;
using Flavours = FakePasteboard::Flavours;

// Builds size bytes that all equal fill; the cap test uses it to land exactly on and one past the
// limit.
Bytes bytesOf(std::size_t size, std::uint8_t fill = 'x')
{
    return Bytes(size, fill);
}

class ClipboardMonitorTest : public ::testing::Test {
protected:
    // The store must be open before setStore, and the editor is in front before start(), so every
    // record gets "Text Editor" as its source unless a test changes the front application. Running
    // the pending queue work first means later pendingCount checks mostly count what the monitor
    // itself schedules.
    ClipboardMonitorTest()
    {
        registerSettingDefaults(settings);
        store = HistoryStore::open(dir / "clipboard.store").value();
        editor = workspace.makeApplication(
            {"org.gnome.TextEditor", "Text Editor", 100, ActivationPolicy::regular});
        workspace.bringToFront(editor);
        queue.runPending();
        monitor.setStore(store.get());
        monitor.start();
    }

    // One poll interval passes.
    void tick() { queue.advance(ClipboardMonitor::pollInterval); }

    // Advancing one interval after the write lets the monitor record the change before copy
    // returns.
    void copy(const Flavours& flavours)
    {
        pasteboard.writeFromOtherApp(flavours);
        tick();
    }
    // Writes only the plain-string flavour, with no rich flavours or images.
    void copyText(std::string_view text) { copy({{std::string(type::string), bytesFromString(text)}}); }

    // value() assumes the fetch succeeded; index 0 of the result is the newest record.
    std::vector<ClipboardItem> history()
    {
        FetchDescriptor newest;
        newest.newestFirst = true;
        return store->fetch(newest).value();
    }
    // Images show as "<image>". Calling value() on textContent assumes every non-image record
    // carries text.
    std::vector<std::string> historyTexts()
    {
        std::vector<std::string> texts;
        for (const ClipboardItem& item : history())
            texts.push_back(item.contentType == ClipboardContentType::image ? "<image>"
                                                                            : item.textContent.value());
        return texts;
    }

    test::TempDir dir;
    ManualClock clock;
    ManualMainQueue queue{clock};
    FakePasteboard pasteboard;
    FakeWorkspace workspace{queue};
    MemoryUserSettings settings;
    std::unique_ptr<HistoryStore> store;
    std::shared_ptr<FakeRunningApplication> editor;
    // The monitor is declared last, so it is built from the members above it and is destroyed
    // before the queue, pasteboard and other members it was given.
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
};

TEST_F(ClipboardMonitorTest, RecordsTheFirstChangeAfterStartOnTheNextPoll)
{
    // Set up before start() in a second monitor: what is on the clipboard at start is not recorded.
    pasteboard.writeTextFromOtherApp("on the clipboard at launch");
    // A second monitor starts after the launch text is already on the pasteboard, and the
    // fixture's monitor is stopped so that only this one polls.
    ClipboardMonitor fresh({pasteboard, workspace, settings, queue, clock});
    fresh.setStore(store.get());
    monitor.stop();
    fresh.start();
    tick();
    EXPECT_TRUE(history().empty());

    pasteboard.writeTextFromOtherApp("copied later");
    // One tick has already passed, so 0.49 more stops just short of the next 0.5 s mark, and 0.01
    // more reaches it. The record is stamped with the clock time of that poll.
    queue.advance(0.49);
    EXPECT_TRUE(history().empty()); // not before the poll
    queue.advance(0.01);
    ASSERT_EQ(historyTexts(), std::vector<std::string>{"copied later"});
    EXPECT_EQ(history().front().sourceAppName, "Text Editor");
    EXPECT_EQ(history().front().createdAt, clock.now());
}

// A pasteboard that tells of its changes lets the monitor rest while nothing changes; one that
// cannot is polled every 0.5 s. Either way a change is seen at the next 0.5 s mark after start.
TEST_F(ClipboardMonitorTest, StartsOnceAndStopsPolling)
{
    // The same timeline runs for a pasteboard that reports its changes and for one that must be
    // polled. The fixture's monitor is stopped and the queue drained, so pending counts cover only
    // the monitor under test.
    for (const bool observable : {true, false}) {
        SCOPED_TRACE(observable ? "told of changes" : "polled");
        FakePasteboard own;
        own.setObservable(observable);
        ClipboardMonitor polling({own, workspace, settings, queue, clock});
        polling.setStore(store.get());
        monitor.stop();
        queue.runPending();

        polling.start();
        // A second start() adds nothing: there is still no timer for the observable pasteboard,
        // and one for the polled one.
        polling.start();
        EXPECT_EQ(queue.pendingCount(), observable ? 0u : 1u); // no idle wake-up, or one timer
        queue.advance(0.2);
        own.writeTextFromOtherApp("seen at the next mark");
        own.writeTextFromOtherApp("in the same interval");
        // Two writes still leave a single pending wake-up. At 0.2 + 0.29 = 0.49 s nothing is
        // recorded; at 0.5 s one record holds the later text.
        EXPECT_EQ(queue.pendingCount(), 1u);
        queue.advance(0.29);
        EXPECT_TRUE(history().empty());
        queue.advance(0.01);
        EXPECT_EQ(historyTexts(), std::vector<std::string>{"in the same interval"});
        EXPECT_EQ(queue.pendingCount(), observable ? 0u : 1u);

        // stop() leaves no pending work, and a write afterwards is not recorded, even a full
        // second later.
        polling.stop();
        EXPECT_FALSE(polling.isRunning());
        EXPECT_EQ(queue.pendingCount(), 0u);
        own.writeTextFromOtherApp("after stop");
        queue.advance(1.0);
        EXPECT_EQ(history().size(), 1u);

        // Destroying a started monitor with an unseen change pending leaves only polling's own
        // work queued, and that monitor records nothing.
        polling.start();
        {
            FakePasteboard other;
            other.setObservable(observable);
            ClipboardMonitor shortLived({other, workspace, settings, queue, clock});
            shortLived.start();
            other.writeTextFromOtherApp("never polled");
        }
        EXPECT_EQ(queue.pendingCount(), observable ? 0u : 1u); // a destroyed monitor leaves no tick behind
        polling.stop();
        // Clearing the records and the queue lets the second pass start from an empty history.
        for (const ClipboardItem& item : history())
            store->remove(item.id);
        queue.runPending();
    }
}

// Once the change is recorded, ten polls with no further change read no flavour data at all.
TEST_F(ClipboardMonitorTest, IdlePollsReadNoFlavours)
{
    copyText("one");
    const int reads = pasteboard.flavourReads();
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(pasteboard.flavourReads(), reads);
}

// Each listed identifier, in front, causes its copy to be skipped. A concealed flavour skips the
// copy even though its bytes are empty, so its mere presence counts. A hint flavour skips only
// when its value is "secret".
TEST_F(ClipboardMonitorTest, SkipsPasswordManagersAndConfidentialContent)
{
    for (const char* id : {"com.1password.1password", "com.keepassxc.keepassxc", "org.keepassxc.KeePassXC",
                           "org.gnome.seahorse.Application"}) {
        auto manager = workspace.makeApplication({id, "Passwords", 200, ActivationPolicy::regular});
        workspace.bringToFront(manager);
        copyText(std::string("secret from ") + id);
    }
    workspace.bringToFront(editor);
    copy({{std::string(type::string), bytesFromString("concealed")}, {std::string(type::concealed), {}}});
    copy({{std::string(type::string), bytesFromString("hinted")},
          {std::string(type::passwordManagerHint), bytesFromString("secret")}});
    EXPECT_TRUE(history().empty());

    // Only the value "secret" marks content as confidential.
    copy({{std::string(type::string), bytesFromString("not secret")},
          {std::string(type::passwordManagerHint), bytesFromString("other")}});
    EXPECT_EQ(historyTexts(), std::vector<std::string>{"not secret"});
}

// The owner of the content counts as much as the application in front: a password manager's copy
// is skipped however soon another window came to the front.
TEST_F(ClipboardMonitorTest, SkipsWhatAPasswordManagerOwnsWhoeverIsInFront)
{
    // The manager owns the clipboard but is never brought to front. Its content is skipped both
    // while the editor is in front and with nothing in front.
    auto manager = workspace.makeApplication({"KeePassXC", "KeePassXC", 200, ActivationPolicy::accessory});
    workspace.setClipboardOwner(manager);
    copyText("owned by the manager");
    workspace.bringToFront(nullptr);
    copyText("owned by the manager, nothing in front");
    EXPECT_TRUE(history().empty());

    // An ordinary owner (a terminal's xclip) is not the source: the application in front is.
    workspace.setClipboardOwner(
        workspace.makeApplication({"xclip", "xclip", 300, ActivationPolicy::accessory}));
    workspace.bringToFront(editor);
    copyText("ordinary");
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].sourceAppName, "Text Editor");
}

TEST_F(ClipboardMonitorTest, SuppressesExactlyTheNextChange)
{
    // Setting the flag twice still skips only one change. Two writes within one interval are one
    // change, so both are skipped, and the poll clears the flag.
    monitor.suppressNextChange = true;
    monitor.suppressNextChange = true; // a flag, not a counter
    pasteboard.writeTextFromOtherApp("own write, part one");
    pasteboard.writeTextFromOtherApp("own write, part two"); // two writes in one interval: one change
    tick();
    EXPECT_FALSE(monitor.suppressNextChange);
    copyText("recorded");
    EXPECT_EQ(historyTexts(), std::vector<std::string>{"recorded"});
}

TEST_F(ClipboardMonitorTest, ReusesEqualTextAndMergesItsFlavours)
{
    // Equal text reuses the first record. Its id stays, createdAt is renewed to the time of the
    // new copy, and it moves to the top, while the source name remains the first application's.
    // Rich flavours merge kind by kind: one missing from the new copy keeps its stored bytes, and
    // one present replaces them.
    copy({{std::string(type::string), bytesFromString("same")},
          {std::string(type::rtf), bytesFromString("rtf 1")}});
    const UUID firstID = history().front().id;
    copyText("other");

    auto browser = workspace.makeApplication({"chromium", "Chromium", 300, ActivationPolicy::regular});
    workspace.bringToFront(browser);
    copy({{std::string(type::string), bytesFromString("same")},
          {std::string(type::html), bytesFromString("<p>same</p>")}});
    auto items = history();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, firstID); // renewed, on top
    EXPECT_EQ(items[0].createdAt, clock.now());
    EXPECT_EQ(items[0].sourceAppName, "Text Editor");             // keeps the first application
    EXPECT_EQ(stringFromBytes(*items[0].rtfData.get()), "rtf 1"); // no new RTF: the old one stays
    EXPECT_EQ(stringFromBytes(*items[0].htmlData.get()), "<p>same</p>");

    copy({{std::string(type::string), bytesFromString("same")},
          {std::string(type::rtf), bytesFromString("rtf 2")}});
    items = history();
    EXPECT_EQ(stringFromBytes(*items[0].rtfData.get()), "rtf 2"); // new RTF replaces
    EXPECT_EQ(stringFromBytes(*items[0].htmlData.get()), "<p>same</p>");
}

TEST_F(ClipboardMonitorTest, EmptyTextIsNotRecordedButABlankIs)
{
    // Empty text is not recorded, but a single blank is kept as it is, with no trimming.
    copyText("");
    EXPECT_TRUE(history().empty());
    copyText(" ");
    EXPECT_EQ(historyTexts(), std::vector<std::string>{" "});
}

TEST_F(ClipboardMonitorTest, ImagesComeFirstAndAreNeverMerged)
{
    const Bytes png = {0x89, 'P', 'N', 'G', 1};
    const Bytes tiff = {'I', 'I', '*', 0, 2};
    // An image flavour wins over text: this copy becomes an image record without its caption. The
    // first and third copies have equal PNG bytes but make two records, so images are not reused.
    copy({{std::string(type::string), bytesFromString("caption")}, {std::string(type::png), png}});
    copy({{std::string(type::tiff), tiff}});
    copy({{std::string(type::png), png}});
    const auto items = history();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"<image>", "<image>", "<image>"}));
    EXPECT_EQ(*items[1].imageData.get(), tiff); // TIFF stays TIFF
    EXPECT_EQ(*items[2].imageData.get(), png);
    EXPECT_FALSE(items[2].textContent);
    EXPECT_EQ(items[2].sourceAppName, "Text Editor");
}

TEST_F(ClipboardMonitorTest, EmptyFlavoursAreAbsent)
{
    // An owner that lists a flavour and then fails to deliver it leaves empty bytes.
    copy({{std::string(type::string), bytesFromString("same")},
          {std::string(type::rtf), bytesFromString("good rtf")},
          {std::string(type::html), bytesFromString("<p>good</p>")}});
    copy({{std::string(type::string), bytesFromString("same")},
          {std::string(type::rtf), Bytes{}},
          {std::string(type::html), Bytes{}}});
    auto items = history();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(stringFromBytes(*items[0].rtfData.get()), "good rtf");
    EXPECT_EQ(stringFromBytes(*items[0].htmlData.get()), "<p>good</p>");

    copy({{std::string(type::string), bytesFromString("new")},
          {std::string(type::rtf), Bytes{}},
          {std::string(type::html), Bytes{}}});
    EXPECT_FALSE(history()[0].rtfData);
    EXPECT_FALSE(history()[0].htmlData);

    // An empty PNG falls back to TIFF; empty images are no image at all.
    const Bytes tiff = {'I', 'I', '*', 0, 2};
    // An empty PNG falls back to the TIFF. When both images are empty, the text makes a plain text
    // record. The four records are then "same", "new", the TIFF image and "caption".
    copy({{std::string(type::png), Bytes{}}, {std::string(type::tiff), tiff}});
    copy({{std::string(type::string), bytesFromString("caption")},
          {std::string(type::png), Bytes{}},
          {std::string(type::tiff), Bytes{}}});
    items = history();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].textContent, "caption");
    EXPECT_FALSE(items[0].imageData);
    EXPECT_EQ(*items[1].imageData.get(), tiff);
}

TEST_F(ClipboardMonitorTest, TrimsTheHistoryToItsLimit)
{
    // With a limit of 3, the fourth copy drops the oldest record, "one".
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{3}).ok());
    for (const char* text : {"one", "two", "three", "four"})
        copyText(text);
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"four", "three", "two"}));

    // Reuse never deletes, even over the limit.
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{2}).ok());
    // Reusing "two" moves it to the top but deletes nothing, so three records remain under a limit
    // of 2.
    copyText("two");
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"two", "four", "three"}));

    // A limit of 0 trims nothing: 3 + 4 = 7 records.
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{0}).ok());
    for (const char* text : {"a", "b", "c", "d"})
        copyText(text);
    EXPECT_EQ(history().size(), 7u);

    // A limit applies again on the next new record; images count like any other record.
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{2}).ok());
    // The next new record applies the limit of 2 again and keeps only the image and "d".
    copy({{std::string(type::png), Bytes{1, 2, 3}}});
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"<image>", "d"}));
}

TEST_F(ClipboardMonitorTest, CapsRichFlavoursAtOneMillionBytes)
{
    test::CapturingLogSink log;
    // The cap is inclusive. 1,000,000 bytes are kept and 1,000,001 are dropped with a log line,
    // while the text and the other flavour are still recorded. items[1] is the older "big rtf"
    // copy.
    copy({{std::string(type::string), bytesFromString("big rtf")},
          {std::string(type::rtf), bytesOf(1'000'001)},
          {std::string(type::html), bytesOf(1'000'000)}});
    copy({{std::string(type::string), bytesFromString("big html")},
          {std::string(type::rtf), bytesOf(1'000'000)},
          {std::string(type::html), bytesOf(1'000'001)}});
    const auto items = history();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[1].rtfData);
    EXPECT_EQ(items[1].htmlData.size(), 1'000'000u);
    EXPECT_EQ(items[0].rtfData.size(), 1'000'000u);
    EXPECT_FALSE(items[0].htmlData);
    EXPECT_TRUE(log.contains("Monitor", "Skipping RTF flavor: 1000001 bytes over the 1000000 byte cap"));
    EXPECT_TRUE(log.contains("Monitor", "Skipping HTML flavor: 1000001 bytes over the 1000000 byte cap"));
}

TEST_F(ClipboardMonitorTest, ReadsHTMLFromAWebArchiveWhenThereIsNoHTML)
{
    std::vector<Bytes> archivesRead;
    // htmlData is called directly with a reader for web archives. Real HTML is returned without
    // calling the reader.
    ClipboardMonitor withReader({pasteboard, workspace, settings, queue, clock}, [&](const Bytes& archive) {
        archivesRead.push_back(archive);
        return std::optional<std::string>("<p>from the archive</p>");
    });
    pasteboard.writeFromOtherApp({{std::string(type::html), bytesFromString("<p>html</p>")},
                                  {std::string(type::webArchive), bytesFromString("archive")}});
    EXPECT_EQ(stringFromBytes(*withReader.htmlData(pasteboard)), "<p>html</p>");
    EXPECT_TRUE(archivesRead.empty());

    pasteboard.writeFromOtherApp({{std::string(type::html), Bytes{}}, // listed, delivered nothing
                                  {std::string(type::webArchive), bytesFromString("archive")}});
    // Empty HTML falls back to the reader, which receives the archive bytes once. The fixture's
    // monitor has no reader and returns nothing.
    EXPECT_EQ(stringFromBytes(*withReader.htmlData(pasteboard)), "<p>from the archive</p>");
    EXPECT_EQ(archivesRead, std::vector<Bytes>{bytesFromString("archive")});
    EXPECT_FALSE(monitor.htmlData(pasteboard)); // no reader, no HTML

    // A reader that returns an empty string gives no HTML.
    ClipboardMonitor emptyReader({pasteboard, workspace, settings, queue, clock},
                                 [](const Bytes&) { return std::optional<std::string>(""); });
    EXPECT_FALSE(emptyReader.htmlData(pasteboard));
}

// Without a store, each change is still marked as seen: lastChangeCount catches up with the
// pasteboard. After a store is attached, a tick therefore records nothing.
TEST_F(ClipboardMonitorTest, WithoutAStoreNothingIsRecordedAndTheChangeIsNotRetried)
{
    monitor.setStore(nullptr);
    copyText("lost");
    copy({{std::string(type::png), Bytes{1}}});
    const long seen = pasteboard.changeCount();
    EXPECT_EQ(monitor.lastChangeCount(), seen);
    monitor.setStore(store.get());
    tick();
    EXPECT_TRUE(history().empty());
}

TEST_F(ClipboardMonitorTest, NoFrontApplicationMeansNoSourceName)
{
    // With no application in front, sourceAppName stays absent rather than empty.
    workspace.bringToFront(nullptr);
    copyText("anonymous");
    ASSERT_EQ(history().size(), 1u);
    EXPECT_FALSE(history().front().sourceAppName);
}

TEST_F(ClipboardMonitorTest, KeepsRecordingWhileTheStoreCannotSave)
{
    // A second store on the same file holds records it cannot save while the file's write lock is
    // held elsewhere. The copy is still taken, so hasChanges is true.
    auto quickToGiveUp = HistoryStore::open(dir / "clipboard.store", {false, true, 10}).value();
    monitor.setStore(quickToGiveUp.get());
    {
        test::WriteLockHolder otherProcess(dir / "clipboard.store");
        copyText("while locked");
        EXPECT_TRUE(quickToGiveUp->hasChanges());
    }
    // After the lock is released, the next copy is saved along with the earlier one, and both
    // appear in order.
    copyText("after unlock");
    EXPECT_FALSE(quickToGiveUp->hasChanges());
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"after unlock", "while locked"}));
}

} // namespace
} // namespace brimla
