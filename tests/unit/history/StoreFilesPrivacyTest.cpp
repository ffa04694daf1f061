// Who may read the history on disk: the store's folder and files are its owner's alone, and what
// is deleted leaves no trace in any of the store's files.

#include "base/Clock.h"
#include "base/ManualMainQueue.h"
#include "base/UUID.h"
#include "history/StoreOpening.h"
#include "support/Files.h"
#include "support/StoreFixtures.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace brimla {
namespace {

// The permission bits of a file, as stat gives them; -1 when there is no such file.
int modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// The usual desktop umask, whatever the test runner has, so that a file made without care comes
// out readable by others.
class UsualUmask final {
public:
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_old;
};

class StoreFilesPrivacyTest : public ::testing::Test {
protected:
    // The store, its write-ahead log and its shared memory, all present while a store is open.
    std::vector<std::filesystem::path> storeFiles() const
    {
        return {folder / "clipboard.store", folder / "clipboard.store-wal", folder / "clipboard.store-shm"};
    }

    UsualUmask umask;
    test::TempDir home;
    std::filesystem::path folder = home / "Brimla Clipboard";
    ManualClock clock{timeFromSecondsSince1970(1'765'000'123.0)};
};

TEST_F(StoreFilesPrivacyTest, ANewStoreIsReadableByItsOwnerOnly)
{
    auto opened = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(opened.store);
    HistoryStore& store = *opened.store.value();
    store.insert(test::makeTextItem("a secret", clock.now()));
    ASSERT_TRUE(store.save().ok());

    EXPECT_EQ(modeOf(folder), 0700);
    for (const auto& file : storeFiles())
        EXPECT_EQ(modeOf(file), 0600) << file;
}

TEST_F(StoreFilesPrivacyTest, AStoreAnOlderVersionLeftOpenToOthersIsTightenedWhenItOpens)
{
    auto first = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(first.store);
    first.store.value()->insert(test::makeTextItem("a secret", clock.now()));
    ASSERT_TRUE(first.store.value()->save().ok());
    // As an older version made them, while its connection keeps the log and shared memory.
    std::filesystem::permissions(folder, static_cast<std::filesystem::perms>(0755));
    for (const auto& file : storeFiles())
        std::filesystem::permissions(file, static_cast<std::filesystem::perms>(0644));

    auto second = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(second.store);
    EXPECT_EQ(second.store.value()->count(), 1u);
    EXPECT_EQ(modeOf(folder), 0700);
    for (const auto& file : storeFiles())
        EXPECT_EQ(modeOf(file), 0600) << file;
}

TEST_F(StoreFilesPrivacyTest, SetAsideStoresArePrivateAndOnlyTheNewestThreeStay)
{
    std::filesystem::create_directories(folder);
    // Left by earlier launches, the oldest with its companions; a file that only looks alike stays.
    for (const char* name :
         {"backup-1000-clipboard.store", "backup-1000-clipboard.store-wal", "backup-1000-clipboard.store-shm",
          "backup-999999-clipboard.store", "backup-notes-clipboard.store"})
        test::writeFile(folder / name, "old");

    for (const double seconds : {1'765'000'000.0, 1'765'000'100.0}) {
        clock.set(timeFromSecondsSince1970(seconds));
        test::writeFile(folder / "clipboard.store", "not a database");
        test::writeFile(folder / "clipboard.store-wal", "old log");
        std::filesystem::permissions(folder / "clipboard.store", static_cast<std::filesystem::perms>(0644));
        std::filesystem::permissions(folder / "clipboard.store-wal",
                                     static_cast<std::filesystem::perms>(0644));
        auto opened = openStoreSettingAside(folder, clock);
        ASSERT_TRUE(opened.store);
        ASSERT_TRUE(opened.state.resetBackupName);
    }

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{
                  "backup-1765000000-clipboard.store", "backup-1765000000-clipboard.store-wal",
                  "backup-1765000100-clipboard.store", "backup-1765000100-clipboard.store-wal",
                  "backup-999999-clipboard.store", "backup-notes-clipboard.store", "clipboard.store"}));
    for (const char* name : {"backup-1765000000-clipboard.store", "backup-1765000100-clipboard.store-wal"})
        EXPECT_EQ(modeOf(folder / name), 0600) << name;
}

// Clearing the history, and deleting one item among others, leaves none of its bytes in the
// store, its write-ahead log or its shared memory: not in free pages, not in old log frames.
TEST_F(StoreFilesPrivacyTest, WhatIsDeletedIsFoundInNoneOfTheStoresFiles)
{
    struct Case {
        const char* name;
        bool keepOthers;
    };
    for (const Case& c : {Case{"the whole history cleared", false}, Case{"one item deleted", true}}) {
        SCOPED_TRACE(c.name);
        const test::TempDir caseHome;
        const std::filesystem::path caseFolder = caseHome / "Brimla Clipboard";
        const std::string token = UUID::random().toString();
        auto opened = openStoreSettingAside(caseFolder, clock);
        ASSERT_TRUE(opened.store);
        HistoryStore& store = *opened.store.value();

        ClipboardItem secret = test::makeTextItem("password: " + token, clock.now());
        // Large enough to spill into overflow pages.
        secret.htmlData = bytesFromString("<p>" + std::string(20'000, 'x') + token + "</p>");
        store.insert(secret);
        store.insert(test::makeTextItem("an ordinary copy", clock.now()));
        ASSERT_TRUE(store.save().ok());

        std::vector<UUID> removed{secret.id};
        if (!c.keepOthers) {
            removed.clear();
            for (const ClipboardItem& item : store.fetch(FetchDescriptor{}).value())
                removed.push_back(item.id);
        }
        for (const UUID& id : removed)
            store.remove(id);
        ASSERT_TRUE(store.save().ok());
        EXPECT_EQ(store.count(), c.keepOthers ? 1u : 0u);

        // Read while the store is still open, as anyone who can read the files would.
        for (const char* name : {"clipboard.store", "clipboard.store-wal", "clipboard.store-shm"}) {
            const std::filesystem::path file = caseFolder / name;
            if (!std::filesystem::exists(file))
                continue;
            EXPECT_EQ(test::readFile(file).find(token), std::string::npos) << name;
        }
        FetchDescriptor search;
        search.matchingSearch = token.substr(0, 8);
        EXPECT_TRUE(store.fetch(search).value().empty());
    }
}

} // namespace
} // namespace brimla
