// The API keys in the Secret Service: LibsecretStore and Keychain against the gnome-keyring of
// scripts/desktop-session.sh, with secret-tool and the command-line tool as other processes.

#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/linux/secrets/LibsecretStore.h"
#include "ai/AIClient.h"
#include "ai/ConvertWithAI.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "support/AITestSupport.h"
#include "support/CapturingLogSink.h"
#include "support/Process.h"
#include "support/TestSession.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace brimla {
namespace {

using testing::HasSubstr;
using testing::Not;

test::ProcessResult secretTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/secret-tool");
    return test::runProcess(arguments);
}

class SecretServiceDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::insideTestSession())
            FAIL() << "run inside scripts/desktop-session.sh, never against a real keyring";
        // An account of its own, so that nothing else stored in the keyring is touched.
        account =
            "brimlaTest" + std::to_string(getpid()) + "x" + std::to_string(std::random_device()()) + "APIKey";
    }

    void TearDown() override
    {
        if (!account.empty())
            (void)store.clear(account); // tidying up: a key left behind is no failure of the test
    }

    // The secrets stored for the account, as secret-tool sees them by the app's schema.
    std::string storedByToolLookup() const
    {
        return secretTool({"lookup", "xdg:schema", "com.brimla.clipboard", "account", account}).out;
    }
    int itemCount() const
    {
        const test::ProcessResult search = secretTool({"search", "--all", "account", account});
        const std::string listing = search.out + search.err;
        int count = 0;
        for (std::size_t at = listing.find("label = "); at != std::string::npos;
             at = listing.find("label = ", at + 1))
            ++count;
        return count;
    }

    test::CapturingLogSink log;
    LibsecretStore store;
    std::string account;
};

TEST_F(SecretServiceDesktopTest, storeLookUpReplaceAndClear)
{
    EXPECT_EQ(store.lookup(account).value(), std::nullopt);

    ASSERT_TRUE(store.store(account, "sk-first-Kq7Tz").ok());
    EXPECT_EQ(store.lookup(account).value(), "sk-first-Kq7Tz");
    EXPECT_EQ(storedByToolLookup(), "sk-first-Kq7Tz");

    ASSERT_TRUE(store.store(account, "sk-second-Wm4Pd").ok());
    EXPECT_EQ(store.lookup(account).value(), "sk-second-Wm4Pd");
    EXPECT_EQ(itemCount(), 1);

    EXPECT_TRUE(store.clear(account).ok());
    EXPECT_EQ(store.lookup(account).value(), std::nullopt);
    EXPECT_EQ(itemCount(), 0);
    // Nothing left to remove still counts as removed.
    EXPECT_TRUE(store.clear(account).ok());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SecretServiceDesktopTest, keychainKeepsTrimmedKeysAcrossProcesses)
{
    const std::string key = "sk-ant-api03-Vb8Nq2Lx5Rt1";
    {
        Keychain keychain(store);
        keychain.set("  " + key + " \n", account);
    }
    // A fresh keychain (another process, empty cache) reads it from the Secret Service.
    Keychain reader(store);
    EXPECT_EQ(reader.get(account), key);
    EXPECT_EQ(storedByToolLookup(), key);

    Keychain clearer(store);
    clearer.set("   ", account);
    EXPECT_EQ(clearer.get(account), "");
    EXPECT_EQ(Keychain(store).get(account), "");
    EXPECT_EQ(itemCount(), 0);

    for (const auto& line : log.lines())
        EXPECT_THAT(line.message, Not(HasSubstr(key)));
}

// The key removed in Settings, then stored by `brimla ai key set`: the next AI action of the same
// running keychain sends the new key, without a restart.
TEST_F(SecretServiceDesktopTest, aKeyStoredByTheCommandLineToolIsUsedByTheNextAction)
{
    account = "anthropicAPIKey"; // the tool stores under the provider's own account
    Keychain keychain(store);
    keychain.set("sk-ant-before-Jd4", account);
    ASSERT_EQ(keychain.get(account), "sk-ant-before-Jd4");
    keychain.set("", account); // the field emptied in Settings
    ASSERT_EQ(keychain.get(account), "");

    const test::ProcessResult stored = test::runProcess(
        {test::builtProgram("src/brimla"), "ai", "key", "set", "anthropic"}, "sk-ant-tool-Rf8\n");
    ASSERT_EQ(stored.exitStatus, 0) << stored.err;

    MemoryUserSettings settings; // Anthropic, its default model
    test::RecordingHTTPTransport transport{test::jsonResponse(
        200, R"({"content": [{"type": "text", "text": "{}"}], "stop_reason": "end_turn"})")};
    AIClient client{transport, AIEndpoints::allAt("http://127.0.0.1:9")};
    ManualClock clock;
    ManualMainQueue queue{clock};
    bool delivered = false;
    convertWithAI({.text = "name: Ann"}, ConvertFlow::Format::json, settings, keychain, client, queue,
                  [&](const AIConversionResult&) { delivered = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!delivered && std::chrono::steady_clock::now() < deadline) {
        queue.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(delivered);
    const std::vector<HTTPRequest> requests = transport.requests();
    ASSERT_EQ(requests.size(), 1u) << "no request: the action found no key";
    std::string sentKey;
    for (const auto& [name, value] : requests[0].headers)
        if (name == "x-api-key")
            sentKey = value;
    EXPECT_EQ(sentKey, "sk-ant-tool-Rf8");
}

} // namespace
} // namespace brimla
