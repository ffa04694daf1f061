#include "history/StoreOpening.h"

#include "base/ManualMainQueue.h"
#include "support/StoreFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

class StoreOpeningTest : public ::testing::Test {
protected:
    void SetUp() override { StoreState::resetBackupName.reset(); }
    void TearDown() override { StoreState::resetBackupName.reset(); }

    test::TempDir home;
    std::filesystem::path folder = home / "data" / "Brimla Clipboard";
    ManualClock clock{timeFromSecondsSince1970(1'765'000'123.75)};
};

TEST_F(StoreOpeningTest, CreatesTheFolderAndStoreWhenMissing)
{
    const auto result = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(result.store) << result.error;
    EXPECT_TRUE(std::filesystem::exists(folder / "clipboard.store"));
    EXPECT_FALSE(StoreState::resetBackupName);
}

TEST_F(StoreOpeningTest, BackupNameUsesWholeSecondsSince1970)
{
    EXPECT_EQ(storeBackupName(clock.now()), "backup-1765000123-clipboard.store");
}

TEST_F(StoreOpeningTest, SetsAsideAnUnreadableStoreWithItsCompanions)
{
    // Text where a database should be, and a database whose pages after the header are damaged.
    const std::string brokenStores[] = {"garbage that is not a database at all, not even close",
                                        std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a')};
    for (const std::string& broken : brokenStores) {
        for (const bool withCompanions : {true, false}) {
            SCOPED_TRACE(withCompanions ? "with -wal and -shm" : "store file alone");
            test::TempDir scratch;
            const auto where = scratch / "Brimla Clipboard";
            test::writeFile(where / "clipboard.store", broken);
            if (withCompanions) {
                test::writeFile(where / "clipboard.store-wal", "old wal");
                test::writeFile(where / "clipboard.store-shm", "old shm");
            }
            StoreState::resetBackupName.reset();

            auto result = openStoreSettingAside(where, clock);
            ASSERT_TRUE(result.store) << result.error;
            EXPECT_EQ(StoreState::resetBackupName, "backup-1765000123-clipboard.store");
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
            EXPECT_EQ(result.store->count(), 0u);
            result.store->insert(test::makeTextItem("new", clock.now()));
            EXPECT_TRUE(result.store->save().ok);
        }
    }
}

TEST_F(StoreOpeningTest, KeepsAGoodStore)
{
    {
        auto first = openStoreSettingAside(folder, clock);
        first.store->insert(test::makeTextItem("kept", clock.now()));
        ASSERT_TRUE(first.store->save().ok);
    }
    auto second = openStoreSettingAside(folder, clock);
    ASSERT_TRUE(second.store);
    EXPECT_EQ(second.store->count(), 1u);
    EXPECT_FALSE(StoreState::resetBackupName);
}

} // namespace
} // namespace brimla
