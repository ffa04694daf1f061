// Settings' Verify button against a provider on loopback.

#include "adapters/fake/FakeKeyboardLayout.h"
#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/linux/files/XDGAutostart.h"
#include "ai/AIClient.h"
#include "ai/CurlHTTPTransport.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "settings/SettingsModel.h"
#include "support/FakeProviderServer.h"
#include "support/PickerTestSupport.h"
#include "support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace brimla {
namespace {

TEST(SettingsVerifyTest, SaysTheModelWorksOrGivesTheErrorsDescription)
{
    // A no_proxy of "*" makes curl skip every proxy named in the environment, so requests reach
    // the loopback server directly.
    setenv("no_proxy", "*", 1);
    test::FakeProviderServer server;
    CurlHTTPTransport transport;
    AIClient client{transport, AIEndpoints::allAt(server.baseURL())};
    test::TempDir home;
    ManualClock clock;
    ManualMainQueue queue{clock};
    test::ManualTaskRunner runner{queue};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    secrets.put("anthropicAPIKey", "sk-test");
    Keychain keychain{secrets};
    FakeKeyboardLayout layout;
    XDGAutostart autostart{home / "config"};
    // Built on in-memory settings and secrets, a fake keyboard layout and a temporary home, so the
    // only real I/O is HTTP to the fake server.
    SettingsModel model{
        {settings, keychain, client, runner, autostart, layout, queue}, {}, StoreState{}, home.path()};
    // runAll runs the tasks refresh handed the runner, and runPending then runs what they posted
    // to the main queue; only after both does apiKey show the key put in the secret store.
    model.refresh();
    runner.runAll();
    queue.runPending();
    ASSERT_EQ(model.apiKey(), "sk-test");

    // The verify reply is delivered on another thread, so this polls every 2 ms, for at most 20
    // seconds, until something is posted to the main queue, then runs it; if the deadline passes,
    // runPending has nothing to run and the state checks after the call fail.
    const auto verify = [&] {
        model.runVerify();
        EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::running);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (queue.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        queue.runPending();
    };

    // A 200 reply in the provider's message shape must end in succeeded, with the message "<model>
    // works".
    server.setReply({200, R"({"content": [{"type": "text", "text": "OK"}], "stop_reason": "end_turn"})"});
    verify();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::succeeded);
    EXPECT_EQ(model.verifyMessage(), model.model() + " works");

    // A 401 with an error body must end in failed, with a message that is not empty and does not
    // say "works".
    server.setReply(
        {401,
         R"({"type": "error", "error": {"type": "authentication_error", "message": "invalid x-api-key"}})"});
    verify();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::failed);
    EXPECT_FALSE(model.verifyMessage().empty());
    EXPECT_EQ(model.verifyMessage().find("works"), std::string::npos) << model.verifyMessage();
}

} // namespace
} // namespace brimla
