// `brimla ai key set|clear` against the gnome-keyring of scripts/desktop-session.sh, with
// secret-tool as an independent reader and a provider stand-in on 127.0.0.1 that sees which key
// the next request carries.

#include "support/FakeProviderServer.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace brimla {
namespace {

// A distinctive marker, so finding it in any output or file can only mean the key leaked.
const std::string secretKey = "sk-keyring-cli-8c2e51b0";

test::ProcessResult brimla(std::vector<std::string> arguments, const std::string& input = {})
{
    arguments.insert(arguments.begin(), test::builtProgram("src/brimla"));
    return test::runProcess(arguments, input);
}

// Looks the key up with the same schema and account attributes; the tests compare the output
// exactly, so an empty result means nothing is stored and a found key comes with no trailing
// newline.
std::string storedByToolLookup()
{
    return test::runProcess({"/usr/bin/secret-tool", "lookup", "xdg:schema", "com.brimla.clipboard",
                             "account", "openaiAPIKey"})
        .out;
}

// The files under the test's private home (settings, history, caches) that contain the key.
std::vector<std::string> filesHoldingTheKey()
{
    std::vector<std::string> holders;
    // Reads every regular file under the test home, recursively, whole, and keeps the paths that
    // contain the marker.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME"))) {
        if (entry.is_regular_file() && test::readFile(entry.path()).find(secretKey) != std::string::npos)
            holders.push_back(entry.path().string());
    }
    return holders;
}

class CLIKeyDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Failing in SetUp stops the test before any key can be written to a keyring outside the
        // test session.
        if (!test::insideTestSession())
            FAIL() << "run inside scripts/desktop-session.sh, never against a real keyring";
        // With no key in the environment, one can only come from the keyring.
        unsetenv("OPENAI_API_KEY");
        // The third argument overwrites any existing value; child processes inherit it, so their
        // requests go to the local server.
        setenv("BRIMLA_OPENAI_BASE_URL", server.baseURL().c_str(), 1);
        ASSERT_EQ(brimla({"settings", "set", "aiProvider", "openai"}).exitStatus, 0);
        // A completed reply whose text is "OK", which the check command accepts.
        server.setReply({200, R"({"object": "response", "status": "completed", "output": [{"type": "message",
                            "role": "assistant", "content": [{"type": "output_text", "text": "OK"}]}]})"});
    }
    void TearDown() override
    {
        // Runs after every test, even one that failed midway, so no key is left in the keyring.
        brimla({"ai", "key", "clear", "openai"});
        unsetenv("BRIMLA_OPENAI_BASE_URL");
    }

    static void expectNoKey(const test::ProcessResult& result)
    {
        EXPECT_EQ(result.out.find(secretKey), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find(secretKey), std::string::npos) << result.err;
    }

    test::FakeProviderServer server;
};

TEST_F(CLIKeyDesktopTest, aKeyReadFromStandardInputIsUsedUntilClearedAndNeverShown)
{
    // The key arrives with surrounding spaces and a newline; the lookup returning exactly the key
    // shows it is trimmed before storing.
    const auto stored = brimla({"ai", "key", "set", "openai"}, "  " + secretKey + "\n");
    EXPECT_EQ(stored.exitStatus, 0) << stored.err;
    expectNoKey(stored);
    EXPECT_EQ(storedByToolLookup(), secretKey);

    const auto works = brimla({"ai", "check"});
    EXPECT_EQ(works.exitStatus, 0) << works.err;
    expectNoKey(works);
    ASSERT_EQ(server.requests().size(), 1u);
    // The stored key reaches the provider only as the bearer token and never appears in the
    // program's output.
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer " + secretKey);

    const auto cleared = brimla({"ai", "key", "clear", "openai"});
    EXPECT_EQ(cleared.exitStatus, 0) << cleared.err;
    EXPECT_EQ(storedByToolLookup(), "");
    const auto noKey = brimla({"ai", "check"});
    EXPECT_NE(noKey.exitStatus, 0);
    EXPECT_NE(noKey.err.find("No OpenAI API key set"), std::string::npos) << noKey.err;
    // Still one request: without a key, check fails before sending anything.
    EXPECT_EQ(server.requests().size(), 1u);

    // No file under the home holds the key, so settings, history and caches never stored it.
    EXPECT_EQ(filesHoldingTheKey(), std::vector<std::string>());
}

TEST_F(CLIKeyDesktopTest, aBlankKeyOrAnUnknownProviderIsRefused)
{
    // A key that is blank after trimming, and a provider name not accepted, are both misuse
    // (status 2), and nothing is stored.
    EXPECT_EQ(brimla({"ai", "key", "set", "openai"}, " \n").exitStatus, 2);
    EXPECT_EQ(brimla({"ai", "key", "set", "mistral"}, secretKey).exitStatus, 2);
    EXPECT_EQ(storedByToolLookup(), "");
}

} // namespace
} // namespace brimla
