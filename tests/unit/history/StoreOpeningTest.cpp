#include "history/StoreOpening.h"

#include "base/Clock.h"
#include "base/ManualMainQueue.h"
#include "support/Files.h"
#include "support/StoreFixtures.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brimla {
namespace {

// Why the opening failed, for a failed expectation's message.
std::string failureOf(const StoreOpening& opening)
{
    return opening.store ? "opened" : opening.store.error().description;
}

// While it lives, the connections this process opens count the naps their busy handler takes
// waiting for another connection's lock: the sign that an opening is waiting. It is SQLite's
// default file system with only the sleep wrapped.
class LockWaitCounter final {
public:
    LockWaitCounter()
    {
        s_base = sqlite3_vfs_find(nullptr);
        s_counting = *s_base;
        s_counting.zName = "brimla-counting-lock-waits";
        s_counting.xSleep = [](sqlite3_vfs*, int microseconds) {
            ++s_waits;
            return s_base->xSleep(s_base, microseconds);
        };
        s_waits = 0;
        sqlite3_vfs_register(&s_counting, 1);
    }
    ~LockWaitCounter()
    {
        sqlite3_vfs_register(s_base, 1); // the default again; connections still open keep working
    }
    LockWaitCounter(const LockWaitCounter&) = delete;
    LockWaitCounter& operator=(const LockWaitCounter&) = delete;

    int count() const { return s_waits; }

private:
    static inline sqlite3_vfs* s_base = nullptr;
    static inline sqlite3_vfs s_counting{};
    static inline std::atomic<int> s_waits{0};
};

// Asks `condition` every millisecond until it holds or `deadline` has passed.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class StoreOpeningTest : public ::testing::Test {
protected:
    test::TempDir home;
    std::filesystem::path folder = home / "data" / "Brimla Clipboard";
    ManualClock clock{timeFromSecondsSince1970(1'765'000'123.75)};
};

TEST_F(StoreOpeningTest, CreatesTheFolderAndStoreWhenMissing)
{
    const auto result = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(result.store) << failureOf(result);
    EXPECT_TRUE(std::filesystem::exists(folder / "clipboard.store"));
    EXPECT_FALSE(result.state.resetBackupName);
}

TEST_F(StoreOpeningTest, BackupNameUsesWholeSecondsSince1970)
{
    EXPECT_EQ(storeBackupName(clock.now()), "backup-1765000123-clipboard.store");
}

TEST_F(StoreOpeningTest, SetsAsideAnUnreadableStoreWithItsCompanions)
{
    // Text where a database should be, a database whose pages after the header are damaged,
    // another program's database and a history store of an unknown version.
    std::vector<std::string> brokenStores = {"garbage that is not a database at all, not even close",
                                             std::string("SQLite format 3\0", 16) +
                                                 std::string(4080, '\x5a')};
    for (const char* sql :
         {"CREATE TABLE notes (body TEXT);",
          "PRAGMA application_id=1114795372; PRAGMA user_version=7; CREATE TABLE items (x);"}) {
        test::TempDir made;
        test::executeSql(made / "made.db", sql);
        brokenStores.push_back(test::readFile(made / "made.db"));
    }
    for (const std::string& broken : brokenStores) {
        for (const bool withCompanions : {true, false}) {
            SCOPED_TRACE(withCompanions ? "with -wal and -shm" : "store file alone");
            SCOPED_TRACE(broken.substr(0, 20));
            test::TempDir scratch;
            const auto where = scratch / "Brimla Clipboard";
            test::writeFile(where / "clipboard.store", broken);
            if (withCompanions) {
                test::writeFile(where / "clipboard.store-wal", "old wal");
                test::writeFile(where / "clipboard.store-shm", "old shm");
            }
            auto result = openStoreSettingAside(where, clock);
            ASSERT_TRUE(result.store) << failureOf(result);
            EXPECT_EQ(result.state.resetBackupName, "backup-1765000123-clipboard.store");
            // Nothing is lost: the old files are moved, byte for byte.
            EXPECT_EQ(test::readFile(where / "backup-1765000123-clipboard.store"), broken);
            EXPECT_EQ(std::filesystem::exists(where / "backup-1765000123-clipboard.store-wal"),
                      withCompanions);
            EXPECT_EQ(std::filesystem::exists(where / "backup-1765000123-clipboard.store-shm"),
                      withCompanions);
            if (withCompanions) {
                EXPECT_EQ(test::readFile(where / "backup-1765000123-clipboard.store-wal"), "old wal");
            }

            // The fresh store works and starts empty.
            HistoryStore& fresh = *result.store.value();
            EXPECT_EQ(fresh.count(), 0u);
            fresh.insert(test::makeTextItem("new", clock.now()));
            EXPECT_TRUE(fresh.save().ok());
        }
    }
}

// The folder holds the store and nothing else: nothing was set aside, and no fresh store replaced it.
void expectLeftAlone(const StoreOpening& opening, const std::filesystem::path& folder,
                     const std::string& storeBytes)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("backup-", 0), std::string::npos) << entry.path();
    EXPECT_TRUE(test::readFile(folder / "clipboard.store") == storeBytes) << "the store file changed";
    EXPECT_FALSE(opening.state.resetBackupName);
}

// A store holding one record, closed.
std::string makeStoreWithOneRecord(const std::filesystem::path& folder, const Clock& clock)
{
    {
        auto opened = openStoreSettingAside(folder, clock);
        HistoryStore& store = *opened.store.value();
        store.insert(test::makeTextItem("kept", clock.now()));
        EXPECT_TRUE(store.save().ok());
    }
    return test::readFile(folder / "clipboard.store");
}

TEST_F(StoreOpeningTest, LeavesABusyStoreAsItIsAndOpensItOnceFree)
{
    const std::string stored = makeStoreWithOneRecord(folder, clock);
    HistoryStore::Options shortWait;
    shortWait.busyTimeoutMilliseconds = 100;
    {
        test::ExclusiveLockHolder otherProcess(folder / "clipboard.store");
        const auto busy = openStoreSettingAside(folder, clock, shortWait);
        ASSERT_FALSE(busy.store);
        EXPECT_EQ(busy.store.error().failure, StoreFailure::busy) << failureOf(busy);
        EXPECT_NE(failureOf(busy).find("locked"), std::string::npos) << failureOf(busy);
        expectLeftAlone(busy, folder, stored);

        // A lock given up while the opening waits for it is waited out. It is given up only once
        // the opening is seen waiting, and the opening has a deadline to end by, opened.
        LockWaitCounter lockWaits;
        HistoryStore::Options longWait;
        longWait.busyTimeoutMilliseconds = 10'000;
        auto opening = std::make_shared<std::packaged_task<StoreOpening()>>([where = folder, longWait] {
            SystemClock systemClock;
            return openStoreSettingAside(where, systemClock, longWait);
        });
        std::future<StoreOpening> waited = opening->get_future();
        std::thread worker([opening] { (*opening)(); });
        const bool sawItWait = pollUntil([&] { return lockWaits.count() > 0; }, std::chrono::seconds(5));
        otherProcess.release();
        const bool ended = waited.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (ended)
            worker.join();
        else
            worker.detach(); // its task owns all it uses
        ASSERT_TRUE(sawItWait) << "the opening never waited for the lock";
        ASSERT_TRUE(ended) << "the opening was still waiting 30 s after the lock was given up";
        const StoreOpening result = waited.get();
        ASSERT_TRUE(result.store) << failureOf(result);
        EXPECT_EQ(result.store.value()->count(), 1u);
        EXPECT_FALSE(result.state.resetBackupName);
    }
}

TEST_F(StoreOpeningTest, LeavesAStoreItMayNotOpenAsItIs)
{
    const std::string stored = makeStoreWithOneRecord(folder, clock);
    std::filesystem::permissions(folder / "clipboard.store", std::filesystem::perms::none);
    // Permissions do not bind root: then the opening runs in a child process as "nobody".
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        for (const auto& path : {home.path(), home / "data", folder})
            std::filesystem::permissions(path, std::filesystem::perms::all);
    }
    const auto openAsUser = [&]() -> int {
        auto result = openStoreSettingAside(folder, clock);
        if (result.store)
            return 1;
        if (result.store.error().failure != StoreFailure::noAccess)
            return 2;
        if (failureOf(result).find("Permission denied") == std::string::npos)
            return 3;
        return result.state.resetBackupName ? 4 : 0;
    };
    int outcome = -1;
    if (asRoot) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            _exit(dropped ? openAsUser() : 5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
    } else {
        outcome = openAsUser();
    }
    // 1: opened anyway, 2: another failure, 3: another reason, 4: set aside, 5: could not drop root.
    EXPECT_EQ(outcome, 0);
    std::filesystem::permissions(folder / "clipboard.store",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto reopened = openStoreSettingAside(folder, clock);
    expectLeftAlone(reopened, folder, stored);
    ASSERT_TRUE(reopened.store) << failureOf(reopened);
    EXPECT_EQ(reopened.store.value()->count(), 1u);
}

TEST_F(StoreOpeningTest, KeepsAGoodStore)
{
    {
        auto first = openStoreSettingAside(folder, clock);
        HistoryStore& store = *first.store.value();
        store.insert(test::makeTextItem("kept", clock.now()));
        ASSERT_TRUE(store.save().ok());
    }
    auto second = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(second.store) << failureOf(second);
    EXPECT_EQ(second.store.value()->count(), 1u);
    EXPECT_FALSE(second.state.resetBackupName);
}

} // namespace
} // namespace brimla
