#include "ai/Keychain.h"

#include "adapters/fake/MemorySecretStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace brimla {
namespace {

class KeychainTest : public testing::Test {
protected:
    MemorySecretStore store;
    Keychain keychain{store};
};

TEST_F(KeychainTest, readsTheStoreOnceThenServesTheCache)
{
    store.put("openaiAPIKey", "sk-stored");
    EXPECT_EQ(keychain.get("openaiAPIKey"), "sk-stored");
    store.put("openaiAPIKey", "sk-changed-behind-its-back");
    EXPECT_EQ(keychain.get("openaiAPIKey"), "sk-stored");
    EXPECT_EQ(store.lookupCount(), 1);
}

TEST_F(KeychainTest, setStoresTheTrimmedKeyAndCachesIt)
{
    keychain.set("  \tsk-ant-key\n", "anthropicAPIKey");
    EXPECT_EQ(store.peek("anthropicAPIKey"), "sk-ant-key");
    EXPECT_EQ(keychain.get("anthropicAPIKey"), "sk-ant-key");
    EXPECT_EQ(store.lookupCount(), 0);

    keychain.set("sk-ant-new", "anthropicAPIKey");
    EXPECT_EQ(store.peek("anthropicAPIKey"), "sk-ant-new");
    EXPECT_EQ(keychain.get("anthropicAPIKey"), "sk-ant-new");
}

TEST_F(KeychainTest, blankKeyDeletesAndTheStoreIsAskedAgain)
{
    keychain.set("AIza-key", "geminiAPIKey");
    keychain.set(" \n ", "geminiAPIKey");
    EXPECT_EQ(store.peek("geminiAPIKey"), std::nullopt);
    EXPECT_EQ(keychain.get("geminiAPIKey"), "");
    // Another program's key stored later (the command-line tool) is seen at the next read.
    store.put("geminiAPIKey", "AIza-elsewhere");
    EXPECT_EQ(keychain.get("geminiAPIKey"), "AIza-elsewhere");
    EXPECT_EQ(store.lookupCount(), 2);
}

TEST_F(KeychainTest, absentOrFailedReadsAreNotCached)
{
    EXPECT_EQ(keychain.get("openaiAPIKey"), "");
    store.setFailing(true);
    store.put("openaiAPIKey", "sk-late");
    EXPECT_EQ(keychain.get("openaiAPIKey"), "");
    store.setFailing(false);
    EXPECT_EQ(keychain.get("openaiAPIKey"), "sk-late");
    EXPECT_EQ(store.lookupCount(), 3);
}

TEST_F(KeychainTest, aKeyThatIsNotUTF8ReadsAsNone)
{
    store.put("openaiAPIKey", "sk-\xff\xfe");
    EXPECT_EQ(keychain.get("openaiAPIKey"), "");
    EXPECT_EQ(keychain.get("openaiAPIKey"), "");
    EXPECT_EQ(store.lookupCount(), 2);
}

TEST_F(KeychainTest, failedWriteLeavesNothingCached)
{
    keychain.set("sk-old", "openaiAPIKey");
    store.setFailing(true);
    keychain.set("sk-new", "openaiAPIKey");
    store.setFailing(false);
    // Neither the old nor the new key is served from the cache: the store is asked.
    EXPECT_EQ(keychain.get("openaiAPIKey"), "sk-old");
    EXPECT_EQ(store.lookupCount(), 1);
}

// A store whose look-up lets a set() from elsewhere finish while it is under way, as another
// worker's would.
class OverlappingStore final : public SecretStore {
public:
    Result<std::optional<std::string>> lookup(std::string_view account) override
    {
        auto found = inner.lookup(account);
        if (auto overlapping = std::exchange(duringLookup, nullptr))
            overlapping();
        return found;
    }
    Status store(std::string_view account, std::string_view secret) override
    {
        return inner.store(account, secret);
    }
    Status clear(std::string_view account) override { return inner.clear(account); }

    MemorySecretStore inner;
    std::function<void()> duringLookup;
};

TEST(KeychainOverlapTest, aReadThatOverlapsASetIsNotCached)
{
    struct Case {
        const char* name;
        std::string newKey;
    };
    for (const Case& c : {Case{"removed", ""}, Case{"replaced", "sk-new"}}) {
        SCOPED_TRACE(c.name);
        OverlappingStore store;
        Keychain keychain(store);
        store.inner.put("openaiAPIKey", "sk-old");
        store.duringLookup = [&] { keychain.set(c.newKey, "openaiAPIKey"); };
        EXPECT_EQ(keychain.get("openaiAPIKey"), "sk-old"); // read before the set landed
        EXPECT_EQ(keychain.get("openaiAPIKey"), c.newKey);
    }
}

TEST_F(KeychainTest, accountsAreIndependentUnderConcurrentUse)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            const std::string account = "account" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                const std::string key = "key-" + std::to_string(t) + "-" + std::to_string(i);
                keychain.set(key, account);
                EXPECT_EQ(keychain.get(account), key);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace
} // namespace brimla
