// `brimla settings` and `brimla ai`, run as the real program against a provider stand-in on
// 127.0.0.1. The key comes from the environment, as when none is stored.

#include "http/FakeProviderServer.h"
#include "support/Process.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace brimla {
namespace {

// A distinctive marker, so finding it in any output can only mean the key leaked.
const std::string secretKey = "sk-cli-test-4f1d9a7c";

test::ProcessResult brimla(std::vector<std::string> arguments, const std::string& input = {})
{
    arguments.insert(arguments.begin(), test::builtProgram("src/brimla"));
    return test::runProcess(arguments, input);
}

class CliAiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The child inherits these; no session bus, so the Secret Service is not asked.
        setenv("OPENAI_API_KEY", secretKey.c_str(), 1);
        // Child processes inherit this, so every provider request goes to the local server.
        setenv("BRIMLA_OPENAI_BASE_URL", server.baseURL().c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Chooses OpenAI each time, so ai commands use the key and base URL set just above.
        ASSERT_EQ(brimla({"settings", "set", "aiProvider", "openai"}).exitStatus, 0);
    }
    void TearDown() override
    {
        unsetenv("OPENAI_API_KEY");
        unsetenv("BRIMLA_OPENAI_BASE_URL");
        // Leaves aiProvider set to anthropic, whatever a test changed it to.
        brimla({"settings", "set", "aiProvider", "anthropic"});
    }

    static void expectNoKey(const test::ProcessResult& result)
    {
        EXPECT_EQ(result.out.find(secretKey), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find(secretKey), std::string::npos) << result.err;
    }

    test::FakeProviderServer server;
};

TEST_F(CliAiTest, SettingsAreTypedAndReadBack)
{
    const struct {
        const char* key;
        const char* value;
        const char* read;
    } cases[] = {
        {"maxHistoryItems", "3", "3"},
        {"launchAtLogin", "true", "true"},
        {"translationTargetLanguage", "Norwegian Bokmål", "Norwegian Bokmål"},
    };
    // Each value is written as text and read back with a trailing newline, in the same form,
    // including the number, the boolean and non-ASCII text.
    for (const auto& c : cases) {
        EXPECT_EQ(brimla({"settings", "set", c.key, c.value}).exitStatus, 0) << c.key;
        const auto got = brimla({"settings", "get", c.key});
        EXPECT_EQ(got.exitStatus, 0) << got.err;
        EXPECT_EQ(got.out, std::string(c.read) + "\n") << c.key;
    }
}

TEST_F(CliAiTest, CheckSaysTheModelWorksOrGivesTheError)
{
    // A completed reply with the text "OK", which check reports as working.
    server.setReply({200,
                     R"({"object": "response", "status": "completed", "output": [{"type": "message",
                         "role": "assistant", "content": [{"type": "output_text", "text": "OK"}]}]})"});
    const auto works = brimla({"ai", "check"});
    EXPECT_EQ(works.exitStatus, 0) << works.err;
    EXPECT_NE(works.out.find(" works"), std::string::npos) << works.out;
    ASSERT_EQ(server.requests().size(), 1u);
    // The request goes to the responses path under the base URL and carries the environment key as
    // its bearer token.
    EXPECT_EQ(server.requests()[0].target, "/v1/responses");
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer " + secretKey);
    expectNoKey(works);

    // A 401 makes check exit non-zero with a message on standard error, and the key is still not
    // shown.
    server.setReply(
        {401, R"({"error": {"message": "Incorrect API key provided", "type": "invalid_request_error"}})"});
    const auto refused = brimla({"ai", "check"});
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_FALSE(refused.err.empty());
    expectNoKey(refused);
}

TEST_F(CliAiTest, TranslateSendsTheTextAndPrintsTheAnswer)
{
    server.setReply({200,
                     R"({"object": "response", "status": "completed", "output": [{"type": "message",
                         "role": "assistant", "content": [{"type": "output_text", "text": "Hei, verden"}]}]})"});
    // "-" makes the text come from standard input, while --to names the target language.
    const auto translated = brimla({"ai", "translate", "--to", "Norwegian Bokmål", "-"}, "Hello, world");
    EXPECT_EQ(translated.exitStatus, 0) << translated.err;
    EXPECT_NE(translated.out.find("Hei, verden"), std::string::npos) << translated.out;
    ASSERT_EQ(server.requests().size(), 1u);
    // The text read from standard input is sent in the request body.
    EXPECT_NE(server.requests()[0].body.find("Hello, world"), std::string::npos);
    expectNoKey(translated);
}

TEST_F(CliAiTest, KeysAreNeverTakenFromTheCommandLine)
{
    // A key given as an argument is refused as misuse (status 2), and the program's output does
    // not echo it.
    const auto misuse = brimla({"ai", "key", "set", "openai", secretKey});
    EXPECT_EQ(misuse.exitStatus, 2);
    expectNoKey(misuse);
}

} // namespace
} // namespace brimla
