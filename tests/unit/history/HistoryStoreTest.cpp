/*
 * Tests for HistoryStore, each run against a store file in its own temporary folder. A test opens
 * the store, inserts, updates or removes ClipboardItems, and saves. It then checks fetch, count
 * and item, before saving, after saving, or after closing and reopening. The small helpers build
 * times, FetchDescriptors and lists of texts so that each expectation reads as an ordered list.
 * Later tests compare the search index with the plain scan of filterBySearch, migrate files
 * written with earlier schemas, and check that bytes load lazily. They also cover saves that fail
 * under a lock or read-only access, two connections on one file, and refusal of files that are not
 * a store.
 */
#include "history/HistoryStore.h"

#include "base/Text.h"
#include "history/HistorySearch.h"
#include "support/Files.h"
#include "support/StoreFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace brimla {
namespace {

using test::makeTextItem;

// Times are offsets in seconds from one fixed base, so tests can order items with small numbers:
// at(2.25) is newer than at(1) and older than at(3).
SystemTime at(double seconds)
{
    return timeFromSecondsSince1970(1'800'000'000.0 + seconds);
}

std::vector<std::string> texts(const StoreResult<std::vector<ClipboardItem>>& items)
{
    std::vector<std::string> result;
    for (const ClipboardItem& item : items.value())
        result.push_back(item.textContent.value_or("<none>"));
    return result;
}

// With no limit, every item from the offset on is returned: newest(1, 5) skips the five newest
// items and takes the next one.
FetchDescriptor newest(std::optional<std::size_t> limit = std::nullopt, std::size_t offset = 0)
{
    FetchDescriptor descriptor;
    descriptor.newestFirst = true;
    descriptor.limit = limit;
    descriptor.offset = offset;
    return descriptor;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    // On failure this records a non-fatal test failure and returns nullptr, so a test that
    // dereferences the result without checking it relies on the open succeeding.
    std::unique_ptr<HistoryStore> open(HistoryStore::Options options = {})
    {
        auto opened = HistoryStore::open(file, options);
        if (!opened) {
            ADD_FAILURE() << opened.error().description;
            return nullptr;
        }
        return std::move(opened).value();
    }

    test::TempDir dir;
    // Each test gets a fresh TempDir, so the file starts absent and the first open creates it.
    std::filesystem::path file = dir / "clipboard.store";
};

// Saves one text item with rich formats and one image item, closes the store, and checks that
// every field comes back as it was written.
TEST_F(HistoryStoreTest, KeepsEverySavedFieldAcrossCloseAndReopen)
{
    ClipboardItem text = makeTextItem("Hello, verden \u00e6\u00f8\u00e5", at(1));
    text.rtfData = bytesFromString("{\\rtf1 Hello}");
    text.htmlData = bytesFromString("<b>Hello</b>");
    text.sourceAppName = "Text Editor";
    ClipboardItem image;
    image.id = UUID::random();
    image.contentType = ClipboardContentType::image;
    image.imageData = Bytes{0x89, 'P', 'N', 'G', 0, 1, 2};
    image.createdAt = at(2.25);
    {
        auto store = open();
        store->insert(text);
        store->insert(image);
        ASSERT_TRUE(store->save().ok());
    }

    auto store = open();
    const auto items = store->fetch(newest());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    // Newest first puts the image at 2.25 seconds ahead of the text at 1 second.
    const ClipboardItem& readImage = (*items)[0];
    const ClipboardItem& readText = (*items)[1];
    EXPECT_EQ(readImage.id, image.id);
    EXPECT_EQ(readImage.contentType, ClipboardContentType::image);
    EXPECT_EQ(readImage.imageData.value(), image.imageData.value());
    EXPECT_FALSE(readImage.textContent);
    EXPECT_FALSE(readImage.rtfData);
    EXPECT_EQ(readImage.createdAt, image.createdAt);

    EXPECT_EQ(readText.id, text.id);
    EXPECT_EQ(readText.textContent, text.textContent);
    EXPECT_EQ(readText.sourceAppName, "Text Editor");
    // The size is checked on its own because it is known from the row before the bytes are read;
    // the listing test relies on the same thing.
    EXPECT_EQ(readText.rtfData.size(), text.rtfData.size());
    EXPECT_EQ(readText.rtfData.value(), text.rtfData.value());
    EXPECT_EQ(readText.htmlData.value(), text.htmlData.value());
    EXPECT_FALSE(readText.imageData);
    EXPECT_EQ(readText.createdAt, text.createdAt);
}

TEST_F(HistoryStoreTest, QueriesSortLimitOffsetAndMatchText)
{
    auto store = open();
    for (int i = 0; i < 5; ++i)
        store->insert(makeTextItem("item " + std::to_string(i), at(i)));
    // This item ties with "item 4" at time 4; newest first puts it ahead, so ties are broken by
    // insertion order.
    store->insert(makeTextItem("same time as item 4, inserted later", at(4)));
    ASSERT_TRUE(store->save().ok());

    // Six items, newest first, limit 3: the tie pair and then item 3.
    EXPECT_EQ(texts(store->fetch(newest(3))),
              (std::vector<std::string>{"same time as item 4, inserted later", "item 4", "item 3"}));
    // An offset of 4 out of six items leaves the two oldest.
    EXPECT_EQ(texts(store->fetch(newest(std::nullopt, 4))), (std::vector<std::string>{"item 1", "item 0"}));
    EXPECT_EQ(texts(store->fetch(newest(1, 5))), (std::vector<std::string>{"item 0"}));
    // An offset past the end gives an empty list, not an error.
    EXPECT_TRUE(store->fetch(newest(std::nullopt, 6))->empty());

    FetchDescriptor sameText;
    // textContentEquals matches whole texts only, so "item" below matches none of the "item N"
    // texts.
    sameText.textContentEquals = "item 2";
    sameText.limit = 1;
    EXPECT_EQ(texts(store->fetch(sameText)), (std::vector<std::string>{"item 2"}));
    sameText.textContentEquals = "item";
    EXPECT_TRUE(store->fetch(sameText)->empty());
    EXPECT_EQ(store->count(), 6u);
}

TEST_F(HistoryStoreTest, FetchesSeeUnsavedChanges)
{
    auto store = open();
    std::vector<ClipboardItem> saved;
    for (int i = 0; i < 4; ++i) {
        saved.push_back(makeTextItem("saved " + std::to_string(i), at(i)));
        store->insert(saved.back());
    }
    ASSERT_TRUE(store->save().ok());

    // Pending changes: one new item at 10, saved 3 removed, and saved 0 moved to 20, which makes
    // it the newest.
    store->insert(makeTextItem("unsaved", at(10)));
    store->remove(saved[3].id);
    ClipboardItem renewed = saved[0];
    renewed.createdAt = at(20);
    store->update(renewed);
    ASSERT_TRUE(store->hasChanges());

    // Order after the changes: saved 0 (20), unsaved (10), saved 2 (2), saved 1 (1).
    EXPECT_EQ(texts(store->fetch(newest())),
              (std::vector<std::string>{"saved 0", "unsaved", "saved 2", "saved 1"}));
    EXPECT_EQ(texts(store->fetch(newest(2, 1))), (std::vector<std::string>{"unsaved", "saved 2"}));
    EXPECT_EQ(texts(store->fetch(newest(std::nullopt, 3))), (std::vector<std::string>{"saved 1"}));
    FetchDescriptor deleted;
    deleted.textContentEquals = "saved 3";
    EXPECT_TRUE(store->fetch(deleted)->empty());
    // item() succeeds for a removed id, but the optional inside is empty.
    EXPECT_FALSE(store->item(saved[3].id).value());
    // 4 saved + 1 inserted − 1 removed = 4.
    EXPECT_EQ(store->count(), 4u);

    // After saving and reopening, the order is the same, so every pending change reached the file.
    ASSERT_TRUE(store->save().ok());
    auto reopened = open();
    EXPECT_EQ(texts(reopened->fetch(newest())),
              (std::vector<std::string>{"saved 0", "unsaved", "saved 2", "saved 1"}));
}

TEST_F(HistoryStoreTest, SearchesTextAndSourceApplicationIgnoringCase)
{
    auto store = open();
    ClipboardItem fromBrowser = makeTextItem("Kaffe og KAKE", at(0));
    fromBrowser.sourceAppName = "Chromium";
    store->insert(fromBrowser);
    store->insert(makeTextItem("Stra\u00dfe 5", at(1)));
    store->insert(makeTextItem("nothing here", at(2)));
    ASSERT_TRUE(store->save().ok());
    // Inserted after the save, this item must still be found by search.
    store->insert(makeTextItem("unsaved kake", at(3)));

    const auto search = [&](const char* needle) {
        FetchDescriptor matching;
        matching.newestFirst = true;
        matching.matchingSearch = needle;
        return texts(store->fetch(matching));
    };
    // Newest first, and the match ignores case: "kake" finds both "kake" and "KAKE".
    EXPECT_EQ(search("kake"), (std::vector<std::string>{"unsaved kake", "Kaffe og KAKE"}));
    // The source application name is searched as well as the text.
    EXPECT_EQ(search("CHROMIUM"), std::vector<std::string>{"Kaffe og KAKE"});
    EXPECT_EQ(search("STRASSE"), std::vector<std::string>{"Stra\u00dfe 5"}); // full case folding
    EXPECT_TRUE(search("absent").empty());
    // An empty needle matches every item, saved or not.
    EXPECT_EQ(search("").size(), 4u);
}

// The search index only narrows what the scan decides; on every needle both must find the same
// items, whatever case folding does to the text (ß to ss, İ to i̇, final sigma) and after updates
// and deletions.
TEST_F(HistoryStoreTest, SearchIndexFindsExactlyWhatTheScanFinds)
{
    const std::vector<std::string> words = {"Blåbærsyltetøy",
                                            "ØRRET",
                                            "Straße",
                                            "STRASSE",
                                            "Maßstab",
                                            "İstanbul",
                                            "istanbul",
                                            "ıslak",
                                            "ΟΔΥΣΣΕΥΣ",
                                            "Οδυσσεύς",
                                            "σοφός",
                                            "😀 smile",
                                            "👩‍💻 coder",
                                            "\"quoted\"",
                                            "a\tb",
                                            "Ǆemal",
                                            "ǅ",
                                            "K",
                                            "ﬁne",
                                            "FINE",
                                            "e\u0301clair",
                                            "éclair",
                                            "x"};
    const std::vector<std::string> apps = {"Chromium", "Tekstbehandler", "ТЕРМИНАЛ", ""};
    // A fixed seed makes every run pick the same texts and needles, so a failure can be repeated.
    std::mt19937 random(20261213);
    const auto pick = [&](const auto& list) { return list[random() % list.size()]; };

    auto store = open();
    std::vector<ClipboardItem> items;
    // 400 items of one to three words, joined with or without a space, so needles can also span a
    // boundary between two words.
    for (int i = 0; i < 400; ++i) {
        std::string text = pick(words);
        for (auto extra = random() % 3; extra > 0; --extra)
            text += (random() % 2 ? " " : "") + pick(words);
        ClipboardItem item = makeTextItem(text, at(i));
        // The empty name stands for an item with no source application.
        if (const std::string app = pick(apps); !app.empty())
            item.sourceAppName = app;
        store->insert(item);
        items.push_back(item);
    }
    ASSERT_TRUE(store->save().ok());
    // Updated and deleted items must leave the index too.
    for (int i = 0; i < 40; ++i) {
        // Changed indices are multiples of 7 and removed ones are 3 more, so no item is both. The
        // largest, 273 and 276, stay below 400.
        ClipboardItem& changed = items[static_cast<std::size_t>(i) * 7];
        changed.textContent = "changed " + pick(words);
        store->update(changed);
        store->remove(items[static_cast<std::size_t>(i) * 7 + 3].id);
    }
    ASSERT_TRUE(store->save().ok());

    // An empty descriptor returns every item left after the changes, which is the input that
    // filterBySearch scans as the reference.
    const std::vector<ClipboardItem> all = store->fetch(FetchDescriptor{}).value();
    std::vector<std::string> needles = {
        "strasse", "STRASSE", "ße",     "MASS",     "İSTAN", "istan", "i̇stan",      "ISLAK", "οδυσσευς",
        "ΣΟΦΌΣ",   "σοφοσ",   "😀 s",    "‍💻",  "\"quo", "\"",    "a\tb",       "ǆem",   "ǆ",
        "fine",    "ﬁ",       "ÉCLAIR", "e\u0301c", "chrom", "терм",  "changed bl", "x x"};
    for (int i = 0; i < 200; ++i) {
        // Random pieces of the texts themselves, in other cases.
        const std::string source = pick(words) + pick(words);
        // begin lies inside source, and substr cuts a too-long length at the end. The 1 to 6 bytes
        // may split a multibyte character; such needles are skipped below.
        const std::size_t begin = random() % source.size();
        std::string needle = source.substr(begin, 1 + random() % 6);
        // asciiLowercased changes only ASCII letters, so non-ASCII letters keep their case and the
        // folding must still match them.
        needles.push_back(random() % 2 ? text::asciiLowercased(needle) : needle);
    }
    for (const std::string& needle : needles) {
        if (!text::isValidUTF8(needle))
            continue; // a cut through a character is not something a user types
        FetchDescriptor matching;
        matching.matchingSearch = needle;
        std::vector<std::string> indexed, scanned;
        for (const ClipboardItem& item : store->fetch(matching).value())
            indexed.push_back(item.id.toString());
        // The scan over the full list decides which items match; the indexed fetch must find the
        // same set.
        for (const ClipboardItem& item : filterBySearch(all, needle))
            scanned.push_back(item.id.toString());
        // Both id lists are sorted because set_difference needs sorted ranges; the fetch order
        // does not matter here.
        std::sort(indexed.begin(), indexed.end());
        std::sort(scanned.begin(), scanned.end());
        std::vector<std::string> onlyScanned, onlyIndexed;
        std::set_difference(scanned.begin(), scanned.end(), indexed.begin(), indexed.end(),
                            std::back_inserter(onlyScanned));
        std::set_difference(indexed.begin(), indexed.end(), scanned.begin(), scanned.end(),
                            std::back_inserter(onlyIndexed));
        // Used only to show one differing item in the failure message.
        const auto textOf = [&](const std::string& id) {
            for (const ClipboardItem& item : all)
                if (item.id.toString() == id)
                    return item.textContent.value_or("") + " / " + item.sourceAppName.value_or("");
            return std::string("?");
        };
        EXPECT_TRUE(onlyScanned.empty() && onlyIndexed.empty())
            << "searching for \"" << needle << "\": the scan alone finds " << onlyScanned.size()
            << (onlyScanned.empty() ? "" : " (\"" + textOf(onlyScanned[0]) + "\")") << ", the index alone "
            << onlyIndexed.size() << (onlyIndexed.empty() ? "" : " (\"" + textOf(onlyIndexed[0]) + "\")");

        // Page by page, as the window reads a search: the newest rows are tried first, so a page
        // comes from that probe or from the index, and the pages must still join up exactly.
        matching.newestFirst = true;
        std::vector<std::string> whole, paged;
        for (const ClipboardItem& item : store->fetch(matching).value())
            whole.push_back(item.id.toString());
        // Pages of 7. The offset runs up to and including the total, so the last page is fetched
        // even when it is short or empty. With 15 results the offsets are 0, 7 and 14, giving 7, 7
        // and 1 items.
        matching.limit = 7;
        for (matching.offset = 0; matching.offset <= whole.size(); matching.offset += 7)
            for (const ClipboardItem& item : store->fetch(matching).value())
                paged.push_back(item.id.toString());
        // The pages joined in order must equal the single unpaged fetch, with no gap or repeat
        // where one page ends and the next begins.
        EXPECT_EQ(paged, whole) << "pages of the search for \"" << needle << "\"";
    }
}

// Files of the earlier versions open with their items, and search finds them through the index of
// this version; a later change to a migrated item leaves the index as the scan sees it.
TEST_F(HistoryStoreTest, StoresOfEarlierVersionsAreMigratedWithTheirItemsSearchable)
{
    // The version 1 schema has no search table. Its two rows carry no text_hash and get pk 1 and
    // 2, which version 2's item_search rows use as rowids.
    const std::string version1 = R"sql(
PRAGMA application_id=1114795372; PRAGMA user_version=1;
CREATE TABLE items (pk INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image')), text_content TEXT, text_hash INTEGER,
    source_app_name TEXT, created_at REAL NOT NULL, image_size INTEGER, rtf_size INTEGER, html_size INTEGER);
CREATE INDEX items_by_created_at ON items (created_at, pk);
CREATE INDEX items_by_text_hash ON items (text_hash);
CREATE TABLE item_data (item_pk INTEGER NOT NULL REFERENCES items (pk) ON DELETE CASCADE,
    field INTEGER NOT NULL, bytes BLOB NOT NULL, PRIMARY KEY (item_pk, field));
INSERT INTO items (id, content_type, text_content, source_app_name, created_at) VALUES
    ('6f9619ff-8b86-d011-b42d-00c04fc964ff', 'text', 'Gammel STRAßE', 'Tekstbehandler', 1800000000),
    ('7f9619ff-8b86-d011-b42d-00c04fc964ff', 'text', 'annet', NULL, 1800000001);
)sql";
    // Version 2 kept the folded texts in its index, with their positions.
    const std::string version2 = version1 + R"sql(
PRAGMA user_version=2;
CREATE VIRTUAL TABLE item_search USING fts5 (text, app, tokenize = 'trigram case_sensitive 1');
INSERT INTO item_search (rowid, text, app) VALUES (1, 'gammel strasse', 'tekstbehandler'), (2, 'annet', NULL);
)sql";
    // Each schema is written into a fresh file with raw SQL and then opened, so the open must
    // migrate it.
    for (const std::string& schema : {version1, version2}) {
        std::filesystem::remove(file);
        test::executeSql(file, schema);
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->count().value(), 2u);
        const auto search = [&](const char* needle) {
            FetchDescriptor matching;
            matching.newestFirst = true;
            matching.matchingSearch = needle;
            return texts(store->fetch(matching));
        };
        // "strasse" finds "STRAßE" only when the migrated texts are case-folded.
        EXPECT_EQ(search("strasse"), std::vector<std::string>{"Gammel STRAßE"});
        EXPECT_EQ(search("tekstbe"), std::vector<std::string>{"Gammel STRAßE"});
        EXPECT_EQ(search("nne"), std::vector<std::string>{"annet"});
        // After the open, the file is at schema version 3, whichever version it started at.
        EXPECT_EQ(test::querySql(file, "PRAGMA user_version"), "3");

        // The item is looked up by the id written in the SQL, so ids in migrated rows must parse
        // and match.
        const auto found = store->item(UUID::parse("7f9619ff-8b86-d011-b42d-00c04fc964ff").value());
        ASSERT_TRUE(found) << found.error().description;
        ASSERT_TRUE(found.value()) << "not found";
        ClipboardItem renamed = *found.value();
        renamed.textContent = "omdøpt";
        store->update(renamed);
        ASSERT_TRUE(store->save().ok());
        // After the update, the old text "annet" no longer matches and the new text is found in
        // another case, so the update replaced the migrated index entry.
        EXPECT_TRUE(search("nne").empty());
        EXPECT_EQ(search("DØP"), std::vector<std::string>{"omdøpt"});
    }
}

TEST_F(HistoryStoreTest, UpdateKeepsStoredBytesUnlessReplaced)
{
    ClipboardItem original = makeTextItem("text", at(0));
    original.rtfData = bytesFromString("old rtf");
    original.htmlData = bytesFromString("old html");
    {
        auto store = open();
        store->insert(original);
        ASSERT_TRUE(store->save().ok());
    }
    {
        auto store = open();
        // Only htmlData and createdAt are changed; rtfData stays as read back, and the save must
        // keep its stored bytes.
        ClipboardItem item = store->item(original.id)->value();
        item.htmlData = bytesFromString("new html");
        item.createdAt = at(5);
        store->update(item);
        ASSERT_TRUE(store->save().ok());
    }
    auto store = open();
    const ClipboardItem item = store->item(original.id)->value();
    EXPECT_EQ(stringFromBytes(item.rtfData.value().value()), "old rtf");
    EXPECT_EQ(stringFromBytes(item.htmlData.value().value()), "new html");
    EXPECT_EQ(item.createdAt, at(5));
}

TEST_F(HistoryStoreTest, InsertingAStoredRecordAgainKeepsItsBytes)
{
    ClipboardItem original = makeTextItem("text", at(0));
    original.rtfData = bytesFromString("stored rtf");
    original.htmlData = bytesFromString("stored html");
    ClipboardItem picture;
    picture.id = UUID::random();
    picture.contentType = ClipboardContentType::image;
    picture.imageData = Bytes{0x89, 'P', 'N', 'G', 7};
    picture.createdAt = at(1);
    {
        auto store = open();
        store->insert(original);
        store->insert(picture);
        ASSERT_TRUE(store->save().ok());
    }
    {
        // Read back with the bytes not loaded yet, then inserted again (as a re-insert or an undone
        // deletion does): the bytes come from the rows the insert replaces.
        auto store = open();
        // These items come back with their bytes still in the file, not yet read.
        const std::vector<ClipboardItem> stored = store->fetch(newest()).value();
        for (ClipboardItem item : stored) {
            // Moving each item 10 seconds makes the re-insert visible: the original at(0) must
            // come back at at(10).
            item.createdAt += std::chrono::seconds(10);
            store->insert(item);
        }
        ASSERT_TRUE(store->save().ok());
    }
    auto store = open();
    const ClipboardItem text = store->item(original.id)->value();
    // get() gives a pointer to the bytes, and null when they cannot be read.
    ASSERT_TRUE(text.rtfData.get());
    EXPECT_EQ(stringFromBytes(*text.rtfData.get()), "stored rtf");
    ASSERT_TRUE(text.htmlData.get());
    EXPECT_EQ(stringFromBytes(*text.htmlData.get()), "stored html");
    EXPECT_EQ(text.createdAt, at(10));
    const ClipboardItem image = store->item(picture.id)->value();
    ASSERT_TRUE(image.imageData.get());
    EXPECT_EQ(*image.imageData.get(), picture.imageData.value());
}

TEST_F(HistoryStoreTest, ListingLeavesTheBytesInTheFileUntilAskedFor)
{
    ClipboardItem item = makeTextItem("text", at(0));
    item.rtfData = bytesFromString("rtf bytes");
    auto store = open();
    store->insert(item);
    ASSERT_TRUE(store->save().ok());

    const auto listed = store->fetch(newest());
    ASSERT_EQ(listed->size(), 1u);
    // 9 is the length of "rtf bytes", taken from the row without reading the bytes.
    EXPECT_EQ(listed->front().rtfData.size(), 9u); // known from the row
    // The bytes are read on first use: removed behind the store's back, they are gone.
    test::executeSql(file, "DELETE FROM item_data");
    // The field still claims bytes, but reading them now gives null.
    EXPECT_TRUE(listed->front().rtfData.hasValue());
    EXPECT_EQ(listed->front().rtfData.get(), nullptr);

    // Written again, bytes that could not be read are absent rather than present with no bytes.
    store->insert(listed->front());
    ASSERT_TRUE(store->save().ok());
    // After the re-insert and save, the field reads as absent, not as present with no bytes.
    EXPECT_FALSE(open()->item(item.id)->value().rtfData.hasValue());
}

TEST_F(HistoryStoreTest, FailedSaveKeepsTheChangeForTheNextSave)
{
    HistoryStore::Options options;
    // A short busy timeout makes the save give up quickly while the other lock is held.
    options.busyTimeoutMilliseconds = 20;
    auto store = open(options);
    const ClipboardItem item = makeTextItem("kept while the file is locked", at(0));
    {
        // The lock lasts until the end of this scope.
        test::WriteLockHolder otherProcess(file);
        store->insert(item);
        const auto result = store->save();
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().description.find("locked"), std::string::npos) << result.error().description;
        // The failed save keeps the insert pending, and fetch still shows it.
        EXPECT_TRUE(store->hasChanges());
        EXPECT_EQ(texts(store->fetch(newest())), std::vector<std::string>{"kept while the file is locked"});
    }
    // With the lock released, the same pending insert is written by the next save.
    EXPECT_TRUE(store->save().ok());
    EXPECT_FALSE(store->hasChanges());
    auto reopened = open();
    EXPECT_EQ(texts(reopened->fetch(newest())), std::vector<std::string>{"kept while the file is locked"});
}

TEST_F(HistoryStoreTest, ReadOnlyStoreKeepsChangesItCannotWrite)
{
    // The temporary store is destroyed at the end of this statement without a save, so the file
    // exists but holds no item. The read-only store below therefore lists only its own pending
    // item.
    open()->insert(makeTextItem("never saved", at(0))); // creates the file
    HistoryStore::Options readOnly;
    readOnly.readOnly = true;
    auto store = open(readOnly);
    store->insert(makeTextItem("pending", at(1)));
    const auto result = store->save();
    ASSERT_FALSE(result.ok());
    // The error names the read-only state, and the pending item stays visible to fetch.
    EXPECT_NE(result.error().description.find("readonly"), std::string::npos) << result.error().description;
    EXPECT_EQ(texts(store->fetch(newest())), std::vector<std::string>{"pending"});
}

TEST_F(HistoryStoreTest, IdsStayUnique)
{
    auto store = open();
    ClipboardItem item = makeTextItem("first", at(0));
    store->insert(item);
    ASSERT_TRUE(store->save().ok());
    item.textContent = "second";
    // Same id, new text: after this save the store holds one item with the newer text.
    store->insert(item); // the same record again: it is replaced, not duplicated
    ASSERT_TRUE(store->save().ok());
    EXPECT_EQ(texts(store->fetch(newest())), std::vector<std::string>{"second"});
}

TEST_F(HistoryStoreTest, TwoConnectionsShareTheFile)
{
    // Two stores on one file: each sees the other's saves without reopening.
    auto app = open();
    auto tool = open();
    app->insert(makeTextItem("from the app", at(0)));
    ASSERT_TRUE(app->save().ok());
    EXPECT_EQ(texts(tool->fetch(newest())), std::vector<std::string>{"from the app"});
    const UUID id = tool->fetch(newest())->front().id;
    tool->remove(id);
    ASSERT_TRUE(tool->save().ok());
    EXPECT_TRUE(app->fetch(newest())->empty());
    // The -wal and -shm files exist while the connections are open, which shows the file uses
    // write-ahead logging.
    EXPECT_TRUE(std::filesystem::exists(dir / "clipboard.store-wal"));
    EXPECT_TRUE(std::filesystem::exists(dir / "clipboard.store-shm"));
}

TEST_F(HistoryStoreTest, TellsWhetherAnotherConnectionWroteSinceItLastAsked)
{
    auto window = open();
    auto tool = open();
    // Each connection reports a write from another connection once. A save on the same connection
    // is not reported.
    EXPECT_FALSE(window->changedElsewhere().value()) << "nothing written since opening";

    tool->insert(makeTextItem("added by the tool", at(0)));
    ASSERT_TRUE(tool->save().ok());
    EXPECT_TRUE(window->changedElsewhere().value());
    EXPECT_FALSE(window->changedElsewhere().value()) << "the same change is told once";

    window->insert(makeTextItem("recorded by the window's process", at(1)));
    ASSERT_TRUE(window->save().ok());
    EXPECT_FALSE(window->changedElsewhere().value()) << "its own save is no change from elsewhere";
    EXPECT_TRUE(tool->changedElsewhere().value());

    // The newest item is the window's one at(1); removing it leaves "added by the tool".
    tool->remove(tool->fetch(newest())->front().id);
    ASSERT_TRUE(tool->save().ok());
    EXPECT_TRUE(window->changedElsewhere().value());
    EXPECT_EQ(texts(window->fetch(newest())), std::vector<std::string>{"added by the tool"});
}

TEST_F(HistoryStoreTest, RefusesFilesThatAreNotThisStore)
{
    const struct {
        const char* what;
        std::string sql;
        const char* reason;
        // unknownSchema is the default, so only the foreign database case names its failure.
        StoreFailure failure = StoreFailure::unknownSchema;
    } cases[] = {
        {"another program's database", "CREATE TABLE notes (body TEXT);",
         "not a Brimla Clipboard history store", StoreFailure::notAStore},
        {"a newer schema", "PRAGMA application_id=1114795372; PRAGMA user_version=7; CREATE TABLE items (x);",
         "schema version 7"},
        {"tables of another shape",
         "PRAGMA application_id=1114795372; PRAGMA user_version=1; CREATE TABLE items (pk INTEGER PRIMARY "
         "KEY);",
         "do not match schema 1.0.0"},
    };
    // Each case gets its own TempDir, so none of them touches the fixture's file.
    for (const auto& c : cases) {
        test::TempDir other;
        test::executeSql(other / "clipboard.store", c.sql);
        const auto result = HistoryStore::open(other / "clipboard.store");
        ASSERT_FALSE(result.ok()) << c.what;
        const StoreError& error = result.error();
        EXPECT_NE(error.description.find(c.reason), std::string::npos) << c.what << ": " << error.description;
        EXPECT_EQ(error.failure, c.failure) << c.what;
    }

    // A plain text file is refused with notAStore, like a foreign database, not with
    // unknownSchema.
    test::writeFile(file, "this is not a database, just some text that is long enough to look like a header");
    auto garbage = HistoryStore::open(file);
    ASSERT_FALSE(garbage.ok());
    EXPECT_NE(garbage.error().description.find("not a database"), std::string::npos)
        << garbage.error().description;
    EXPECT_EQ(garbage.error().failure, StoreFailure::notAStore);

    // With createIfMissing off, opening a missing path fails and leaves no file behind.
    HistoryStore::Options mustExist;
    mustExist.createIfMissing = false;
    const auto missing = HistoryStore::open(dir / "missing.store", mustExist);
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.store"));
}

} // namespace
} // namespace brimla
