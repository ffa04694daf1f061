// What each provider client puts on the wire for a request: the exact JSON body and headers.

#include "ai/AIEndpoints.h"
#include "ai/AnthropicClient.h"
#include "ai/GeminiClient.h"
#include "ai/OpenAIClient.h"
#include "support/AITestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

using test::canonicalJSON;

// An image then a text, as the image requests of the structurer send them.
AIRequest imageRequest(std::string model)
{
    return AIRequest{"Be exact.",
                     {AIContentBlock::image("iVBORw0KGgo=", "image/png"),
                      AIContentBlock::text("Extract the table from this image.")},
                     std::move(model),
                     16384,
                     60.0};
}

TEST(ProviderRequestTest, anthropicBodyAndHeaders)
{
    EXPECT_EQ(AnthropicClient::body(imageRequest("claude-sonnet-5")).dump(), canonicalJSON(R"({
        "model": "claude-sonnet-5",
        "max_tokens": 16384,
        "thinking": {"type": "disabled"},
        "system": "Be exact.",
        "messages": [{"role": "user", "content": [
            {"type": "image", "source": {"type": "base64", "media_type": "image/png", "data": "iVBORw0KGgo="}},
            {"type": "text", "text": "Extract the table from this image."}
        ]}]
    })"));
    EXPECT_EQ(AnthropicClient::headers("sk-ant-1"),
              (HTTPHeaders{{"x-api-key", "sk-ant-1"}, {"anthropic-version", "2023-06-01"}}));
}

TEST(ProviderRequestTest, openAIBodyAndHeaders)
{
    EXPECT_EQ(OpenAIClient::body(imageRequest("gpt-5.6-terra")).dump(), canonicalJSON(R"({
        "model": "gpt-5.6-terra",
        "instructions": "Be exact.",
        "input": [{"role": "user", "content": [
            {"type": "input_image", "image_url": "data:image/png;base64,iVBORw0KGgo=", "detail": "high"},
            {"type": "input_text", "text": "Extract the table from this image."}
        ]}],
        "max_output_tokens": 16384,
        "store": false,
        "reasoning": {"effort": "none"}
    })"));
    EXPECT_EQ(OpenAIClient::headers("sk-proj-1"), (HTTPHeaders{{"Authorization", "Bearer sk-proj-1"}}));
}

TEST(ProviderRequestTest, openAIReasoningDependsOnTheModelFamily)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> table{
        {"gpt-6-astra", R"({"effort": "low"})"},
        {"gpt-6", R"({"effort": "low"})"},
        {"gpt-5.6-luna", R"({"effort": "none"})"},
        {"gpt-5", R"({"effort": "none"})"},
        {"gpt-4.1", std::nullopt},
        {"o3", std::nullopt},
        {"my-gpt-5", std::nullopt},
        {"GPT-5", std::nullopt},
    };
    for (const auto& [model, reasoning] : table) {
        SCOPED_TRACE(model);
        const nlohmann::json body = OpenAIClient::body(imageRequest(model));
        if (reasoning)
            EXPECT_EQ(body.at("reasoning").dump(), canonicalJSON(*reasoning));
        else
            EXPECT_FALSE(body.contains("reasoning"));
    }
}

TEST(ProviderRequestTest, geminiBodyAndHeaders)
{
    EXPECT_EQ(GeminiClient::body(imageRequest("gemini-3.8-flash")).dump(), canonicalJSON(R"({
        "systemInstruction": {"parts": [{"text": "Be exact."}]},
        "contents": [{"role": "user", "parts": [
            {"inlineData": {"mimeType": "image/png", "data": "iVBORw0KGgo="}},
            {"text": "Extract the table from this image."}
        ]}],
        "generationConfig": {"maxOutputTokens": 16384, "thinkingConfig": {"thinkingLevel": "low"}}
    })"));
    EXPECT_EQ(GeminiClient::headers("AIza-1"), (HTTPHeaders{{"x-goog-api-key", "AIza-1"}}));
}

TEST(ProviderRequestTest, geminiThinkingConfigDependsOnTheModel)
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"gemini-3.5-flash-lite", R"({"thinkingConfig": {"thinkingLevel": "low"}})"},
        // The "gemini-3" rule comes before the "pro" exception.
        {"gemini-3.1-pro-preview", R"({"thinkingConfig": {"thinkingLevel": "low"}})"},
        {"gemini-2.5-flash", R"({"thinkingConfig": {"thinkingBudget": 0}})"},
        {"gemini-2.5-flash-lite", R"({"thinkingConfig": {"thinkingBudget": 0}})"},
        {"gemini-2.5-pro", "{}"},
        {"gemini-2.0-flash", "{}"},
        {"learnlm-2.0", "{}"},
    };
    for (const auto& [model, entries] : table) {
        SCOPED_TRACE(model);
        EXPECT_EQ(GeminiClient::thinkingConfig(model).dump(), canonicalJSON(entries));
        nlohmann::json expected = nlohmann::json::parse(entries);
        expected["maxOutputTokens"] = 16384;
        EXPECT_EQ(GeminiClient::body(imageRequest(model)).at("generationConfig").dump(), expected.dump());
    }
}

TEST(ProviderRequestTest, geminiEndpointPercentEncodesTheModelID)
{
    const AIEndpoints endpoints = AIEndpoints::allAt("http://127.0.0.1:8080");
    const std::string base = "http://127.0.0.1:8080/v1beta/models/";
    const std::vector<std::pair<std::string, std::string>> table{
        {"gemini-3.5-flash-lite", "gemini-3.5-flash-lite"},
        // Characters a path allows stay; everything else is encoded byte by byte.
        {"tunedModels/my-model_1~x", "tunedModels/my-model_1~x"},
        {"my model?v=1#2", "my%20model%3Fv=1%232"},
        {"50%", "50%25"},
        {"modèle", "mod%C3%A8le"},
    };
    for (const auto& [model, encoded] : table) {
        SCOPED_TRACE(model);
        EXPECT_EQ(GeminiClient::endpoint(endpoints, model),
                  AIResult<std::string>(base + encoded + ":generateContent"));
    }
    EXPECT_EQ(
        GeminiClient::endpoint(AIEndpoints(), "gemini-3.8-flash"),
        AIResult<std::string>(
            "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.8-flash:generateContent"));
}

TEST(ProviderRequestTest, geminiModelIDThatCannotFormAURLIsHTTP400)
{
    // libcurl's URL parser takes at most 8,000,000 characters.
    const std::string model(8'000'001, 'a');
    EXPECT_EQ(GeminiClient::endpoint(AIEndpoints(), model),
              AIResult<std::string>(AIError::http(400, "invalid model id")));
    EXPECT_EQ(AIError::http(400, "invalid model id").description(), "HTTP 400: invalid model id");
}

} // namespace
} // namespace brimla
