// The three provider clients over libcurl against a fake provider on 127.0.0.1: what goes on the
// wire, and how real answers, errors and failures of the service come back.

#include "adapters/fake/MemorySecretStore.h"
#include "adapters/linux/files/JSONFileSettings.h"
#include "ai/AIClient.h"
#include "ai/AIConfig.h"
#include "ai/CurlHTTPTransport.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "support/AITestSupport.h"
#include "support/CapturingLogSink.h"
#include "support/FakeProviderServer.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace brimla {
namespace {

using test::canonicalJSON;
using test::FakeProviderServer;
using testing::HasSubstr;

class ProviderClientsTest : public testing::Test {
protected:
    // A proxy from the environment must not stand between the client and the loopback server.
    static void SetUpTestSuite() { setenv("no_proxy", "*", 1); }

    FakeProviderServer server;
    CurlHTTPTransport transport;
    AIClient client{transport, AIEndpoints::allAt(server.baseURL())};
};

// Waits (briefly, from the main thread) until `count` results wait on the queue.
bool waitForPosted(const ManualMainQueue& queue, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue.pendingCount() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct WireCase {
    const char* name;
    AIProvider provider;
    std::string apiKey;
    AIRequest request;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string answer; // as the service answers
    std::string text;   // what the client makes of it
};

void PrintTo(const WireCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProviderWireTest : public ProviderClientsTest, public testing::WithParamInterface<WireCase> {};

TEST_P(ProviderWireTest, sendsExactlyThisAndReadsTheAnswer)
{
    const WireCase& c = GetParam();
    server.setReply({200, c.answer});
    EXPECT_EQ(client.complete(c.request, c.provider, c.apiKey), AIResult<std::string>(c.text));

    const std::vector<FakeProviderServer::Request> received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    const FakeProviderServer::Request& request = received.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    for (const auto& [name, value] : c.headers)
        EXPECT_EQ(request.header(name), value) << name;
    // The key travels in its provider's header only.
    int keyHeaders = 0;
    for (const char* name : {"x-api-key", "authorization", "x-goog-api-key"})
        keyHeaders += request.header(name) == "<absent>" ? 0 : 1;
    EXPECT_EQ(keyHeaders, 1);
    EXPECT_EQ(canonicalJSON(request.body), canonicalJSON(c.body));
}

const AIRequest translation{
    "Translate into English.", {AIContentBlock::text("\n  Hei, verden!\n")}, "claude-haiku-4-5", 8192, 30.0};
const AIRequest imageTable{"Tables only.",
                           {AIContentBlock::image("iVBORw0KGgoAAAANSUhEUg==", "image/png"),
                            AIContentBlock::text("Extract the table from this image.")},
                           "gpt-6-astra",
                           16384,
                           60.0};
const AIRequest connectivityCheck = connectivityCheckRequest("gemini-2.5-flash");
AIRequest withModel(AIRequest request, std::string model)
{
    request.model = std::move(model);
    return request;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Providers, ProviderWireTest, testing::Values(
    WireCase{"anthropic", AIProvider::anthropic, "sk-ant-api03-test", translation,
        "/v1/messages",
        {{"x-api-key", "sk-ant-api03-test"}, {"anthropic-version", "2023-06-01"}},
        R"({"model": "claude-haiku-4-5", "max_tokens": 8192, "thinking": {"type": "disabled"},
            "system": "Translate into English.",
            "messages": [{"role": "user", "content": [{"type": "text", "text": "\n  Hei, verden!\n"}]}]})",
        R"({"id": "msg_01XFDUDYJgAACzvnptvVoYEL", "type": "message", "role": "assistant",
            "model": "claude-haiku-4-5", "content": [{"type": "text", "text": "Hello, world!\n"}],
            "stop_reason": "end_turn", "stop_sequence": null,
            "usage": {"input_tokens": 25, "output_tokens": 6}})",
        "Hello, world!"},
    WireCase{"openai", AIProvider::openai, "sk-proj-test", imageTable,
        "/v1/responses",
        {{"Authorization", "Bearer sk-proj-test"}},
        R"({"model": "gpt-6-astra", "instructions": "Tables only.",
            "input": [{"role": "user", "content": [
                {"type": "input_image", "image_url": "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==",
                 "detail": "high"},
                {"type": "input_text", "text": "Extract the table from this image."}]}],
            "max_output_tokens": 16384, "store": false, "reasoning": {"effort": "low"}})",
        R"({"id": "resp_67ccd2bed1ec8190", "object": "response", "created_at": 1741476542,
            "status": "completed", "error": null, "incomplete_details": null, "model": "gpt-6-astra",
            "output": [{"type": "reasoning", "id": "rs_67ccd3", "summary": []},
                       {"type": "message", "id": "msg_67ccd3", "status": "completed", "role": "assistant",
                        "content": [{"type": "output_text", "annotations": [],
                                     "text": "{\"columns\": [\"a\"], \"rows\": [[\"1\"]]}"}]}],
            "store": false, "usage": {"input_tokens": 36, "output_tokens": 87, "total_tokens": 123}})",
        R"({"columns": ["a"], "rows": [["1"]]})"},
    WireCase{"gemini", AIProvider::gemini, "AIzaSyTest", connectivityCheck,
        "/v1beta/models/gemini-2.5-flash:generateContent",
        {{"x-goog-api-key", "AIzaSyTest"}},
        R"({"systemInstruction": {"parts": [{"text": "You are a connectivity check. Reply with exactly: OK"}]},
            "contents": [{"role": "user", "parts": [{"text": "ping"}]}],
            "generationConfig": {"maxOutputTokens": 1024, "thinkingConfig": {"thinkingBudget": 0}}})",
        R"({"candidates": [{"content": {"parts": [{"text": "OK"}], "role": "model"}, "finishReason": "STOP",
                            "index": 0}],
            "usageMetadata": {"promptTokenCount": 14, "candidatesTokenCount": 1, "totalTokenCount": 15},
            "modelVersion": "gemini-2.5-flash", "responseId": "mWZ0aOTzBs"})",
        "OK"},
    WireCase{"geminiModelPercentEncoded", AIProvider::gemini, "AIzaSyTest",
        withModel(connectivityCheck, "tunedModels/my model"),
        "/v1beta/models/tunedModels/my%20model:generateContent",
        {{"x-goog-api-key", "AIzaSyTest"}},
        R"({"systemInstruction": {"parts": [{"text": "You are a connectivity check. Reply with exactly: OK"}]},
            "contents": [{"role": "user", "parts": [{"text": "ping"}]}],
            "generationConfig": {"maxOutputTokens": 1024}})",
        R"({"candidates": [{"content": {"parts": [{"text": "OK"}], "role": "model"}, "finishReason": "STOP"}]})",
        "OK"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

struct AnswerCase {
    const char* name;
    AIProvider provider;
    FakeProviderServer::Reply reply;
    AIResult<std::string> expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProviderAnswerOverHTTPTest : public ProviderClientsTest,
                                   public testing::WithParamInterface<AnswerCase> {};

TEST_P(ProviderAnswerOverHTTPTest, becomesTheRightResult)
{
    const AnswerCase& c = GetParam();
    server.setReply(c.reply);
    EXPECT_EQ(client.complete(translation, c.provider, "test-key"), c.expected);
    EXPECT_EQ(server.requests().size(), 1u);
}

const AIResult<std::string> refusal = AIError::refusal();
const AIResult<std::string> truncated = AIError::truncated();
const AIResult<std::string> badResponse = AIError::badResponse();
AIResult<std::string> httpError(int status, const char* message)
{
    return AIError::http(status, message);
}
const std::string htmlGatewayPage = "<html><head><title>502 Bad Gateway</title></head><body>"
                                    "<center><h1>502 Bad Gateway</h1></center></body></html>";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Anthropic, ProviderAnswerOverHTTPTest, testing::Values(
    AnswerCase{"cutOff", AIProvider::anthropic, {200,
        R"({"type": "message", "role": "assistant", "content": [{"type": "text", "text": "| a | b |\n|---|"}],
            "stop_reason": "max_tokens", "usage": {"input_tokens": 12, "output_tokens": 8192}})"}, truncated},
    AnswerCase{"refusal", AIProvider::anthropic, {200,
        R"({"type": "message", "role": "assistant", "content": [], "stop_reason": "refusal"})"}, refusal},
    AnswerCase{"badRequest", AIProvider::anthropic, {400,
        R"({"type": "error", "error": {"type": "invalid_request_error",
            "message": "max_tokens: 100000 > 64000, which is the maximum allowed number of output tokens"}})"},
        httpError(400, "max_tokens: 100000 > 64000, which is the maximum allowed number of output tokens")},
    AnswerCase{"wrongKey", AIProvider::anthropic, {401,
        R"({"type": "error", "error": {"type": "authentication_error", "message": "invalid x-api-key"}})"},
        httpError(401, "invalid x-api-key")},
    AnswerCase{"rateLimited", AIProvider::anthropic, {429,
        R"({"type": "error", "error": {"type": "rate_limit_error",
            "message": "Number of request tokens has exceeded your per-minute rate limit"}})"},
        httpError(429, "Number of request tokens has exceeded your per-minute rate limit")},
    AnswerCase{"serverError", AIProvider::anthropic, {500,
        R"({"type": "error", "error": {"type": "api_error", "message": "Internal server error"}})"},
        httpError(500, "Internal server error")},
    AnswerCase{"overloaded", AIProvider::anthropic, {529,
        R"({"type": "error", "error": {"type": "overloaded_error", "message": "Overloaded"}})"},
        httpError(529, "Overloaded")},
    AnswerCase{"noContent", AIProvider::anthropic, {204, ""}, badResponse},
    AnswerCase{"notJSON", AIProvider::anthropic, {200, "Hello, world!", "text/plain"}, badResponse},
    AnswerCase{"gatewayPage", AIProvider::anthropic, {502, htmlGatewayPage, "text/html"},
        httpError(502, "request failed")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(OpenAI, ProviderAnswerOverHTTPTest, testing::Values(
    AnswerCase{"cutOff", AIProvider::openai, {200,
        R"({"object": "response", "status": "incomplete", "incomplete_details": {"reason": "max_output_tokens"},
            "output": [{"type": "message", "content": [{"type": "output_text", "text": "| a |"}]}]})"}, truncated},
    AnswerCase{"refusal", AIProvider::openai, {200,
        R"({"object": "response", "status": "completed", "output": [{"type": "message", "role": "assistant",
            "content": [{"type": "refusal", "refusal": "I'm sorry, I can't assist with that."}]}]})"}, refusal},
    AnswerCase{"contentFilter", AIProvider::openai, {200,
        R"({"object": "response", "status": "incomplete", "incomplete_details": {"reason": "content_filter"},
            "output": []})"}, refusal},
    AnswerCase{"badRequest", AIProvider::openai, {400,
        R"({"error": {"message": "Unsupported parameter: 'reasoning.effort' is not supported with this model.",
            "type": "invalid_request_error", "param": "reasoning.effort", "code": "unsupported_parameter"}})"},
        httpError(400, "Unsupported parameter: 'reasoning.effort' is not supported with this model.")},
    AnswerCase{"wrongKey", AIProvider::openai, {401,
        R"({"error": {"message": "Incorrect API key provided: test-key. You can find your API key at https://platform.openai.com/account/api-keys.",
            "type": "invalid_request_error", "param": null, "code": "invalid_api_key"}})"},
        httpError(401, "Incorrect API key provided: test-key. You can find your API key at https://platform.openai.com/account/api-keys.")},
    AnswerCase{"rateLimited", AIProvider::openai, {429,
        R"({"error": {"message": "Rate limit reached for gpt-5.6-luna on requests per min (RPM): Limit 3, Used 3, Requested 1.",
            "type": "requests", "param": null, "code": "rate_limit_exceeded"}})"},
        httpError(429, "Rate limit reached for gpt-5.6-luna on requests per min (RPM): Limit 3, Used 3, Requested 1.")},
    AnswerCase{"serverError", AIProvider::openai, {500,
        R"({"error": {"message": "The server had an error while processing your request. Sorry about that!",
            "type": "server_error", "param": null, "code": null}})"},
        httpError(500, "The server had an error while processing your request. Sorry about that!")},
    AnswerCase{"overloaded", AIProvider::openai, {503,
        R"({"error": {"message": "The engine is currently overloaded, please try again later",
            "type": "server_error", "param": null, "code": null}})"},
        httpError(503, "The engine is currently overloaded, please try again later")},
    AnswerCase{"noContent", AIProvider::openai, {204, ""}, badResponse},
    AnswerCase{"notJSON", AIProvider::openai, {200, "<!DOCTYPE html><p>ok</p>", "text/html"}, badResponse}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(Gemini, ProviderAnswerOverHTTPTest, testing::Values(
    AnswerCase{"cutOff", AIProvider::gemini, {200,
        R"({"candidates": [{"content": {"parts": [{"text": "| a |"}], "role": "model"},
            "finishReason": "MAX_TOKENS", "index": 0}], "modelVersion": "gemini-3.5-flash-lite"})"}, truncated},
    AnswerCase{"promptBlocked", AIProvider::gemini, {200,
        R"({"promptFeedback": {"blockReason": "PROHIBITED_CONTENT"},
            "usageMetadata": {"promptTokenCount": 9, "totalTokenCount": 9}, "modelVersion": "gemini-3.5-flash-lite"})"},
        refusal},
    AnswerCase{"answerBlocked", AIProvider::gemini, {200,
        R"({"candidates": [{"finishReason": "SAFETY", "index": 0, "safetyRatings": [
            {"category": "HARM_CATEGORY_HARASSMENT", "probability": "HIGH", "blocked": true}]}]})"}, refusal},
    // Gemini answers a wrong key with 400, not 401.
    AnswerCase{"wrongKey", AIProvider::gemini, {400,
        R"({"error": {"code": 400, "message": "API key not valid. Please pass a valid API key.",
            "status": "INVALID_ARGUMENT", "details": [{"@type": "type.googleapis.com/google.rpc.ErrorInfo",
            "reason": "API_KEY_INVALID", "domain": "googleapis.com"}]}})"},
        httpError(400, "API key not valid. Please pass a valid API key.")},
    AnswerCase{"unauthenticated", AIProvider::gemini, {401,
        R"({"error": {"code": 401, "message": "Request had invalid authentication credentials.",
            "status": "UNAUTHENTICATED"}})"},
        httpError(401, "Request had invalid authentication credentials.")},
    AnswerCase{"quotaExceeded", AIProvider::gemini, {429,
        R"({"error": {"code": 429, "message": "You exceeded your current quota, please check your plan and billing details.",
            "status": "RESOURCE_EXHAUSTED"}})"},
        httpError(429, "You exceeded your current quota, please check your plan and billing details.")},
    AnswerCase{"serverError", AIProvider::gemini, {500,
        R"({"error": {"code": 500, "message": "An internal error has occurred.", "status": "INTERNAL"}})"},
        httpError(500, "An internal error has occurred.")},
    AnswerCase{"overloaded", AIProvider::gemini, {503,
        R"({"error": {"code": 503, "message": "The model is overloaded. Please try again later.",
            "status": "UNAVAILABLE"}})"},
        httpError(503, "The model is overloaded. Please try again later.")},
    AnswerCase{"noContent", AIProvider::gemini, {204, ""}, badResponse},
    AnswerCase{"notJSON", AIProvider::gemini, {200, "OK", "text/plain"}, badResponse}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST_F(ProviderClientsTest, aServiceThatDoesNotAnswerInTimeFailsWithTheTransportError)
{
    server.stall();
    AIRequest request = translation;
    request.timeout = 0.3;
    for (AIProvider provider : allAIProviders()) {
        SCOPED_TRACE(std::string(rawValue(provider)));
        const AIResult<std::string> result = client.complete(request, provider, "test-key");
        ASSERT_FALSE(result);
        ASSERT_NE(result.error().transportError(), nullptr);
        EXPECT_THAT(result.error().description(), HasSubstr("timed out"));
    }
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(ProviderClientsTest, noServiceAtTheAddressFailsWithTheTransportError)
{
    std::string deadURL;
    {
        const FakeProviderServer gone;
        deadURL = gone.baseURL();
    }
    const AIClient nowhere(transport, AIEndpoints::allAt(deadURL));
    const AIResult<std::string> result = nowhere.complete(translation, AIProvider::openai, "test-key");
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().transportError(), nullptr);
    EXPECT_THAT(result.error().description(), HasSubstr("onnect"));
}

TEST_F(ProviderClientsTest, requestsAreInFlightTogetherAndComeBackOnTheMainQueue)
{
    server.answerWhenConcurrent(3);
    server.setReply({200, R"({"content": [{"type": "text", "text": "OK"}], "stop_reason": "end_turn"})"});
    ManualClock clock;
    ManualMainQueue queue(clock);
    std::vector<AIResult<std::string>> results;
    for (int i = 0; i < 3; ++i) {
        client.complete(translation, AIProvider::anthropic, "test-key", queue,
                        [&](AIResult<std::string> result) {
                            EXPECT_TRUE(queue.isMainThread());
                            results.push_back(std::move(result));
                        });
    }
    ASSERT_TRUE(waitForPosted(queue, 3));
    EXPECT_TRUE(results.empty()); // nothing is delivered before the main queue runs
    queue.runPending();
    EXPECT_EQ(results, std::vector<AIResult<std::string>>(3, AIResult<std::string>("OK")));
}

TEST_F(ProviderClientsTest, anAbortEndsATransferInFlight)
{
    server.stall();
    std::atomic<bool> abort{false};
    std::thread aborter([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.requests().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        abort = true;
    });
    HTTPRequest request{server.baseURL() + "/v1/messages", {}, "{}", 60.0, &abort};
    const AIResult<HTTPResponse> result = transport.post(request);
    aborter.join();
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().description(), HasSubstr("aborted"));
}

TEST_F(ProviderClientsTest, theTransportRefusesPlainHTTPBeyondLoopback)
{
    HTTPRequest request{"http://192.0.2.1/v1/messages", {}, "{}", 5.0, nullptr};
    EXPECT_EQ(transport.post(request),
              AIResult<HTTPResponse>(TransportError{
                  "plain http:// is accepted only for a loopback address (127.0.0.0/8, ::1 or localhost)"}));
}

// The key goes to the provider's header and nowhere else: not to the log, the settings file or
// any error the user sees.
TEST_F(ProviderClientsTest, theKeyAppearsNowhereButInItsHeader)
{
    const std::string key = "sk-proj-Zq9XvT4kLm2Wn8Rb6Yc1Hd7Jf3Gs5Pa0";
    test::CapturingLogSink log;
    const test::TempDir home;
    JSONFileSettings settings(home / "settings.json");
    ASSERT_TRUE(settings.setValue("aiProvider", std::string("openai")).ok());
    MemorySecretStore store;
    Keychain keychain(store);
    keychain.set("  " + key + "\n", "openaiAPIKey");

    const AIConfig::Selection selection = AIConfig::current(settings, keychain);
    ASSERT_EQ(selection.apiKey, key);

    std::vector<std::string> outputs;
    const auto run = [&](const AIClient& through, double timeout) {
        AIRequest request = connectivityCheckRequest(selection.model);
        request.timeout = timeout;
        const AIResult<std::string> result = through.complete(request, selection.provider, selection.apiKey);
        outputs.push_back(result ? result.value() : result.error().description());
    };
    server.setReply(
        {401, R"({"error": {"message": "Incorrect API key provided: sk-proj-****************************Pa0.",
                                        "type": "invalid_request_error", "code": "invalid_api_key"}})"});
    run(client, 20.0);
    server.setReply({200, "not json"});
    run(client, 20.0);
    AIEndpoints refused;
    refused.setBaseURL(AIProvider::openai, "http://gateway.example.com", "BRIMLA_OPENAI_BASE_URL");
    run(AIClient(transport, refused), 20.0);
    server.stall();
    run(client, 0.2);

    for (const std::string& output : outputs)
        EXPECT_THAT(output, testing::Not(HasSubstr(key)));
    EXPECT_EQ(outputs[0], "HTTP 401: Incorrect API key provided: sk-proj-****************************Pa0.");
    for (const auto& line : log.lines())
        EXPECT_THAT(line.message, testing::Not(HasSubstr(key)));
    EXPECT_THAT(test::readFile(home / "settings.json"), testing::Not(HasSubstr(key)));
    // It did travel, in the one header meant for it.
    const std::vector<FakeProviderServer::Request> received = server.requests();
    ASSERT_EQ(received.size(), 3u);
    for (const FakeProviderServer::Request& request : received) {
        EXPECT_EQ(request.header("Authorization"), "Bearer " + key);
        EXPECT_THAT(request.target + request.body, testing::Not(HasSubstr(key)));
    }
}

} // namespace
} // namespace brimla
