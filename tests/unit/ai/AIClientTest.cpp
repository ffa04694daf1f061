#include "ai/AIClient.h"

#include "ai/CurlLibrary.h"
#include "ai/GeminiClient.h"
#include "base/ManualMainQueue.h"
#include "support/AITestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace brimla {
namespace {

using test::jsonResponse;
using test::RecordingHTTPTransport;
using testing::HasSubstr;

const AIRequest pingRequest = connectivityCheckRequest("model-x");

TEST(AIErrorTest, descriptions)
{
    const std::vector<std::pair<AIError, std::string>> table{
        {AIError::missingAPIKey(AIProvider::anthropic), "No Anthropic API key set"},
        {AIError::missingAPIKey(AIProvider::openai), "No OpenAI API key set"},
        {AIError::missingAPIKey(AIProvider::gemini), "No Google Gemini API key set"},
        {AIError::http(401, "invalid x-api-key"), "HTTP 401: invalid x-api-key"},
        {AIError::http(500, "request failed"), "HTTP 500: request failed"},
        {AIError::emptyInput(), "Nothing to send"},
        {AIError::refusal(), "Model declined the request"},
        {AIError::truncated(), "Response was cut off \u2014 input too large"},
        {AIError::noText(), "Empty response"},
        {AIError::badResponse(), "Unexpected response"},
    };
    for (const auto& [error, description] : table) {
        EXPECT_EQ(error.description(), description);
        EXPECT_EQ(AIFailure(error).description(), description);
    }
    EXPECT_EQ(AIFailure(TransportError{"Could not resolve host: api.openai.com"}).description(),
              "Could not resolve host: api.openai.com");
}

TEST(AIErrorTest, equalWhenKindAndPayloadAre)
{
    EXPECT_EQ(AIError::http(429, "slow down"), AIError::http(429, "slow down"));
    EXPECT_NE(AIError::http(429, "slow down"), AIError::http(429, "later"));
    EXPECT_NE(AIError::http(429, "slow down"), AIError::http(503, "slow down"));
    EXPECT_NE(AIError::missingAPIKey(AIProvider::gemini), AIError::missingAPIKey(AIProvider::openai));
    EXPECT_NE(AIError::refusal(), AIError::truncated());
    EXPECT_NE(AIFailure(AIError::badResponse()), AIFailure(TransportError{"Unexpected response"}));
}

TEST(AIClientTest, emptyKeyFailsWithoutSending)
{
    RecordingHTTPTransport transport;
    const AIClient client(transport, AIEndpoints());
    for (AIProvider provider : allAIProviders()) {
        EXPECT_EQ(client.complete(pingRequest, provider, ""),
                  AIResult<std::string>(AIError::missingAPIKey(provider)));
    }
    EXPECT_TRUE(transport.requests().empty());
}

TEST(AIClientTest, eachProviderIsSentToItsEndpointWithJSONContentTypeFirst)
{
    RecordingHTTPTransport transport(jsonResponse(500, ""));
    const AIClient client(transport, AIEndpoints());
    AIRequest request = pingRequest;
    request.timeout = 7.5;
    for (AIProvider provider : allAIProviders())
        EXPECT_FALSE(client.complete(request, provider, "key-1"));

    const std::vector<HTTPRequest> sent = transport.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].url, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(sent[1].url, "https://api.openai.com/v1/responses");
    EXPECT_EQ(sent[2].url, "https://generativelanguage.googleapis.com/v1beta/models/model-x:generateContent");
    for (const HTTPRequest& one : sent) {
        ASSERT_FALSE(one.headers.empty());
        EXPECT_EQ(one.headers.front(),
                  (std::pair<std::string, std::string>("Content-Type", "application/json")));
        EXPECT_EQ(one.timeout, 7.5);
        EXPECT_NE(one.abort, nullptr);
    }
}

struct StatusCase {
    int status;
    std::string body;
    AIResult<Bytes> expected;
};

TEST(AIClientTest, postClassifiesTheStatus)
{
    const Bytes ok = bytesFromString(R"({"ok": true})");
    const std::vector<StatusCase> table{
        {200, R"({"ok": true})", ok},
        {299, R"({"ok": true})", ok},
        {204, "", Bytes()},
        {199, R"({"ok": true})", AIError::http(199, "request failed")},
        {300, R"({"ok": true})", AIError::http(300, "request failed")},
        {429, R"({"error": {"type": "rate_limit_error", "message": "Slow down"}})",
         AIError::http(429, "Slow down")},
        {500, "<html><body>Internal Server Error</body></html>", AIError::http(500, "request failed")},
        {400, R"({"error": "invalid request"})", AIError::http(400, "request failed")},
        {401, R"({"error": {"message": 401}})", AIError::http(401, "request failed")},
        {0, "", AIError::badResponse()},
    };
    for (const StatusCase& c : table) {
        SCOPED_TRACE(c.status);
        RecordingHTTPTransport transport(jsonResponse(c.status, c.body));
        const AIClient client(transport, AIEndpoints());
        EXPECT_EQ(client.post("https://example.test/x", {}, nlohmann::json::object(), 1.0), c.expected);
    }
}

TEST(AIClientTest, errorMessageReadsOnlyTheErrorObjectsMessageString)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> table{
        {R"({"error": {"message": "invalid x-api-key", "type": "authentication_error"}})",
         "invalid x-api-key"},
        {R"({"type": "error", "error": {"message": ""}})", ""},
        {R"({"error": {"message": ["a"]}})", std::nullopt},
        {R"({"error": "bad"})", std::nullopt},
        {R"({"message": "bad"})", std::nullopt},
        {R"([{"error": {"message": "bad"}}])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, message] : table)
        EXPECT_EQ(AIClient::errorMessage(bytesFromString(body)), message) << body;
}

TEST(AIClientTest, transportAndSerialisationFailuresPassThroughUnchanged)
{
    RecordingHTTPTransport transport(TransportError{"Couldn't resolve host name"});
    const AIClient client(transport, AIEndpoints());
    EXPECT_EQ(client.complete(pingRequest, AIProvider::openai, "k"),
              AIResult<std::string>(TransportError{"Couldn't resolve host name"}));

    AIRequest notUTF8 = pingRequest;
    notUTF8.content = {AIContentBlock::text("caf\xff!")};
    const AIResult<std::string> result = client.complete(notUTF8, AIProvider::anthropic, "k");
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().transportError(), nullptr);
    EXPECT_THAT(result.error().description(), HasSubstr("invalid UTF-8"));
    EXPECT_EQ(transport.requests().size(), 1u);
}

struct BaseURLCase {
    std::string url;
    std::optional<std::string> accepted; // the normalised base URL, none when refused
    std::string reason = {};
};

TEST(AIEndpointsTest, plainHTTPOnlyForLoopbackAndNoPath)
{
    const std::string loopbackOnly =
        "plain http:// is accepted only for a loopback address (127.0.0.0/8, ::1 or localhost)";
    const std::string onlyHost = "give only the scheme, host and port (the paths are fixed)";
    const std::vector<BaseURLCase> table{
        {"https://gateway.example.com", "https://gateway.example.com"},
        {"https://gateway.example.com:8443/", "https://gateway.example.com:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.1.2.3", "http://127.1.2.3"},
        {"http://localhost:11434/", "http://localhost:11434"},
        {"http://LOCALHOST", "http://LOCALHOST"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://example.com", std::nullopt, loopbackOnly},
        {"http://128.0.0.1", std::nullopt, loopbackOnly},
        {"http://10.0.0.1:8080", std::nullopt, loopbackOnly},
        {"http://[::2]", std::nullopt, loopbackOnly},
        {"http://127.0.0.1.example.com", std::nullopt, loopbackOnly},
        {"http://localhost.example.com", std::nullopt, loopbackOnly},
        {"ftp://127.0.0.1", std::nullopt, "only https:// is accepted (" + loopbackOnly + ")"},
        {"https://gateway.example.com/openai", std::nullopt, onlyHost},
        {"https://gateway.example.com?x=1", std::nullopt, onlyHost},
        {"https://user:secret@gateway.example.com", std::nullopt, onlyHost},
        {"api.openai.com", std::nullopt, "not a URL"},
    };
    for (const BaseURLCase& c : table) {
        SCOPED_TRACE(c.url);
        AIEndpoints endpoints;
        endpoints.setBaseURL(AIProvider::openai, c.url, "BRIMLA_OPENAI_BASE_URL");
        if (c.accepted)
            EXPECT_EQ(endpoints.baseURL(AIProvider::openai), AIResult<std::string>(*c.accepted));
        else
            EXPECT_EQ(endpoints.baseURL(AIProvider::openai),
                      AIResult<std::string>(TransportError{"BRIMLA_OPENAI_BASE_URL: " + c.reason}));
        EXPECT_EQ(endpoints.baseURL(AIProvider::anthropic),
                  AIResult<std::string>("https://api.anthropic.com"));
    }
}

// libcurl is loaded at run time: a missing library or function is said in words, naming which.
TEST(CurlLibraryTest, loadsTheSystemLibcurlAndNamesWhatIsMissing)
{
    const Result<CurlLibrary>& system = CurlLibrary::shared();
    ASSERT_TRUE(system) << system.error().description;
    EXPECT_EQ(std::string(system->easyStrerror(CURLE_OK)), "No error");
    EXPECT_EQ(&CurlLibrary::shared(), &system);

    const std::vector<std::pair<const char*, std::string>> table{
        {"libcurl-absent.so.4",
         "libcurl could not be loaded: libcurl-absent.so.4: cannot open shared object file: No such file or "
         "directory"},
        // A library that is there but is not libcurl.
        {"libm.so.6", "undefined symbol: curl_global_init"},
    };
    for (const auto& [file, reason] : table) {
        SCOPED_TRACE(file);
        const Result<CurlLibrary> loaded = CurlLibrary::load(file);
        ASSERT_FALSE(loaded);
        EXPECT_THAT(loaded.error().description, testing::StartsWith("libcurl could not be loaded: "));
        EXPECT_THAT(loaded.error().description, HasSubstr(reason));
    }
}

// Sets environment variables for one test and restores them after.
class ScopedEnvironment final {
public:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(AIEndpointsTest, environmentReplacesEachBaseURL)
{
    ScopedEnvironment environment;
    environment.set("BRIMLA_ANTHROPIC_BASE_URL", "http://127.0.0.1:4001");
    environment.set("BRIMLA_OPENAI_BASE_URL", "http://gateway.example.com");
    environment.set("BRIMLA_GEMINI_BASE_URL", "");

    RecordingHTTPTransport transport(jsonResponse(200, R"({"content": [{"type": "text", "text": "OK"}]})"));
    const AIClient client(transport, AIEndpoints::fromEnvironment());
    EXPECT_EQ(client.complete(pingRequest, AIProvider::anthropic, "k"), AIResult<std::string>("OK"));
    EXPECT_EQ(client.complete(pingRequest, AIProvider::openai, "k"),
              AIResult<std::string>(TransportError{
                  "BRIMLA_OPENAI_BASE_URL: plain http:// is accepted only for a loopback address "
                  "(127.0.0.0/8, ::1 or localhost)"}));

    const std::vector<HTTPRequest> sent = transport.requests();
    ASSERT_EQ(sent.size(), 1u); // the refused one sent nothing
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:4001/v1/messages");
    EXPECT_EQ(
        GeminiClient::endpoint(client.endpoints(), "m"),
        AIResult<std::string>("https://generativelanguage.googleapis.com/v1beta/models/m:generateContent"));
}

TEST(AIClientTest, completionRunsOnTheMainQueue)
{
    RecordingHTTPTransport transport(jsonResponse(200, R"({"output": [{"type": "message",
        "content": [{"type": "output_text", "text": "OK"}]}]})"));
    ManualClock clock;
    ManualMainQueue queue(clock);
    AIClient client(transport, AIEndpoints());

    std::vector<AIResult<std::string>> results;
    std::vector<bool> onMainThread;
    for (const char* key : {"k", ""}) {
        client.complete(pingRequest, AIProvider::openai, key, queue, [&](AIResult<std::string> result) {
            results.push_back(std::move(result));
            onMainThread.push_back(queue.isMainThread());
        });
    }
    EXPECT_TRUE(results.empty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queue.pendingCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(queue.runPending(), 2u);

    ASSERT_EQ(results.size(), 2u);
    EXPECT_THAT(results, testing::UnorderedElementsAre(
                             AIResult<std::string>("OK"),
                             AIResult<std::string>(AIError::missingAPIKey(AIProvider::openai))));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
}

// Holds each request until it is aborted, as a server that does not answer would.
class StallingTransport final : public HTTPTransport {
public:
    AIResult<HTTPResponse> post(const HTTPRequest& request) override
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_entered;
        }
        m_changed.notify_all();
        while (!request.abort->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return TransportError{"Callback aborted"};
    }

    bool waitUntilEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_entered >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
};

TEST(AIClientTest, destroyingTheClientEndsRequestsInFlightWithoutCompletions)
{
    StallingTransport transport;
    ManualClock clock;
    ManualMainQueue queue(clock);
    int completions = 0;
    {
        AIClient client(transport, AIEndpoints());
        for (int i = 0; i < 3; ++i)
            client.complete(pingRequest, AIProvider::gemini, "k", queue,
                            [&](AIResult<std::string>) { ++completions; });
        // All three are in flight at once.
        ASSERT_TRUE(transport.waitUntilEntered(3));
        EXPECT_GE(client.workers().threadCount(), 3u);
    }
    EXPECT_EQ(queue.runPending(), 0u);
    EXPECT_EQ(completions, 0);
}

} // namespace
} // namespace brimla
