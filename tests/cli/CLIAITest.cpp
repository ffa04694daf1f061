// `brimla settings` and `brimla ai`, run as the real program against a provider stand-in on
// 127.0.0.1. The key comes from the environment, as when none is stored.

#include "base/Base64.h"
#include "support/FakeProviderServer.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

const std::string secretKey = "sk-cli-test-4f1d9a7c";

// Runs the built program with these arguments, with input fed on stdin; the tests compare the
// result's exitStatus, out and err.
test::ProcessResult brimla(std::vector<std::string> arguments, const std::string& input = {})
{
    arguments.insert(arguments.begin(), test::builtProgram("src/brimla"));
    return test::runProcess(arguments, input);
}

class CLIAITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The child inherits these; no session bus, so the Secret Service is not asked.
        setenv("OPENAI_API_KEY", secretKey.c_str(), 1);
        // Every request the child makes goes to the test server, which records it in
        // server.requests().
        setenv("BRIMLA_OPENAI_BASE_URL", server.baseURL().c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Each test starts with the provider set to openai, matching the OpenAI key and base URL
        // in the environment; ASSERT stops the test if that setting cannot be written.
        ASSERT_EQ(brimla({"settings", "set", "aiProvider", "openai"}).exitStatus, 0);
    }
    void TearDown() override
    {
        unsetenv("OPENAI_API_KEY");
        unsetenv("BRIMLA_OPENAI_BASE_URL");
        // Sets the provider back afterwards; the exit status of this call is not checked.
        brimla({"settings", "set", "aiProvider", "anthropic"});
    }

    // Fails if the key shows up anywhere in stdout or stderr, and prints the stream that carried
    // it.
    static void expectNoKey(const test::ProcessResult& result)
    {
        EXPECT_EQ(result.out.find(secretKey), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find(secretKey), std::string::npos) << result.err;
    }

    test::FakeProviderServer server;
};

TEST_F(CLIAITest, SettingsAreTypedAndReadBack)
{
    // Each case gives a key, the value passed to set, and the exact text that get must print
    // before its newline.
    const struct {
        const char* key;
        const char* value;
        const char* read;
    } cases[] = {
        {"maxHistoryItems", "3", "3"},
        {"launchAtLogin", "true", "true"},
        {"translationTargetLanguage", "Norwegian Bokmål", "Norwegian Bokmål"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brimla({"settings", "set", c.key, c.value}).exitStatus, 0) << c.key;
        const auto got = brimla({"settings", "get", c.key});
        EXPECT_EQ(got.exitStatus, 0) << got.err;
        EXPECT_EQ(got.out, std::string(c.read) + "\n") << c.key;
    }
}

TEST_F(CLIAITest, CheckSaysTheModelWorksOrGivesTheError)
{
    // Every later request gets this reply until setReply is called again.
    server.setReply({200,
                     R"({"object": "response", "status": "completed", "output": [{"type": "message",
                         "role": "assistant", "content": [{"type": "output_text", "text": "OK"}]}]})"});
    const auto works = brimla({"ai", "check"});
    EXPECT_EQ(works.exitStatus, 0) << works.err;
    // Only " works" is looked for, so the rest of the message can change.
    EXPECT_NE(works.out.find(" works"), std::string::npos) << works.out;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/v1/responses");
    // The key from the environment must reach the server as a bearer token, yet appear in neither
    // output stream.
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer " + secretKey);
    expectNoKey(works);

    server.setReply(
        {401, R"({"error": {"message": "Incorrect API key provided", "type": "invalid_request_error"}})"});
    const auto refused = brimla({"ai", "check"});
    // A 401 must give a nonzero exit status and some message on stderr; the exact status and
    // wording are left open.
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_FALSE(refused.err.empty());
    expectNoKey(refused);
}

TEST_F(CLIAITest, TranslateSendsTheTextAndPrintsTheAnswer)
{
    server.setReply({200,
                     R"({"object": "response", "status": "completed", "output": [{"type": "message",
                         "role": "assistant", "content": [{"type": "output_text", "text": "Hei, verden"}]}]})"});
    // The final "-" makes the program read the text from stdin; the test checks that the text
    // reaches the request body and the answer reaches stdout.
    const auto translated = brimla({"ai", "translate", "--to", "Norwegian Bokmål", "-"}, "Hello, world");
    EXPECT_EQ(translated.exitStatus, 0) << translated.err;
    EXPECT_NE(translated.out.find("Hei, verden"), std::string::npos) << translated.out;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].body.find("Hello, world"), std::string::npos);
    expectNoKey(translated);
}

// The OpenAI answer carrying one text.
test::FakeProviderServer::Reply openAIAnswer(const std::string& text)
{
    // Builds the same reply shape as the literal replies above, with the text escaped by the JSON
    // library so that answers holding quotes, newlines or backticks stay valid.
    const nlohmann::json body{{"object", "response"},
                              {"status", "completed"},
                              {"output",
                               {{{"type", "message"},
                                 {"role", "assistant"},
                                 {"content", {{{"type", "output_text"}, {"text", text}}}}}}}};
    return {200, body.dump()};
}

TEST_F(CLIAITest, StructurePrintsWhatThePickersAITargetsWouldPaste)
{
    test::TempDir files;
    test::writeFile(files / "record.txt", "name: Ann\nage: 31\n");
    const std::optional<Bytes> png = base64::decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    ASSERT_TRUE(png);
    // The decoded bytes become menu.png; broken.png holds bytes the program cannot read as an
    // image.
    test::writeFile(files / "menu.png", std::string(png->begin(), png->end()));
    test::writeFile(files / "broken.png", "\x89PNG\r\n\x1a\n");
    // The answer for the table cases: a list of columns and a list of rows.
    const std::string table = R"({"columns": ["name", "age"], "rows": [["Ann", "31"]]})";

    // In the JSON cases the table becomes one object per row, and in the Markdown cases it becomes
    // a padded Markdown table. A table whose cell "Anne" is not in the record text is refused with
    // exit 1. A fenced Markdown answer is printed without its fence. The unreadable image fails
    // with exit 1 before any request is sent.
    const struct {
        std::vector<std::string> arguments;
        std::string answer;
        int exitStatus;
        std::string out;
        std::string err;
        std::string sentText; // the last text block of the request; empty when none is sent
    } cases[] = {
        {{"--to", "json", "--text", (files / "record.txt").string()},
         table,
         0,
         "[\n  {\"name\": \"Ann\", \"age\": \"31\"}\n]\n",
         "",
         "name: Ann\nage: 31"},
        {{"--to=markdown", "--text", (files / "record.txt").string()},
         table,
         0,
         "| name | age |\n| ---- | --- |\n| Ann  | 31  |\n",
         "",
         "name: Ann\nage: 31"},
        {{"--to", "markdown", "--text", (files / "record.txt").string()},
         R"({"columns": ["name"], "rows": [["Anne"]]})",
         1,
         "",
         "brimla: AI structuring failed: AI output did not match the source\n",
         "name: Ann\nage: 31"},
        {{"--to", "markdown", "--image", (files / "menu.png").string()},
         "```markdown\n# Menu\n```",
         0,
         "# Menu\n",
         "",
         "Transcribe this image to Markdown."},
        {{"--to", "json", "--image", (files / "menu.png").string()},
         table,
         0,
         "[\n  {\"name\": \"Ann\", \"age\": \"31\"}\n]\n",
         "",
         "Extract the table from this image."},
        {{"--to", "json", "--image", (files / "broken.png").string()},
         table,
         1,
         "",
         "brimla: AI structuring failed: Couldn't read the image\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Counting the requests before each run lets a case check that it sent exactly one
        // request, or none.
        const std::size_t sentBefore = server.requests().size();
        server.setReply(openAIAnswer(c.answer));
        std::vector<std::string> arguments{"ai", "structure"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = brimla(arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        expectNoKey(result);
        // An empty sentText marks a case that fails before contacting the server, so the request
        // count must stay the same.
        if (c.sentText.empty()) {
            EXPECT_EQ(server.requests().size(), sentBefore);
            continue;
        }
        ASSERT_EQ(server.requests().size(), sentBefore + 1);
        const nlohmann::json sent = nlohmann::json::parse(server.requests().back().body);
        // The last text block of the first input is either the record text without its trailing
        // newline or the instruction sent with an image.
        EXPECT_EQ(sent["input"][0]["content"].back()["text"], c.sentText);
    }
}

TEST_F(CLIAITest, KeysAreNeverTakenFromTheCommandLine)
{
    // Passing the key as an argument must be refused with exit status 2, and the key must not be
    // echoed back in any output.
    const auto misuse = brimla({"ai", "key", "set", "openai", secretKey});
    EXPECT_EQ(misuse.exitStatus, 2);
    expectNoKey(misuse);
}

} // namespace
} // namespace brimla
