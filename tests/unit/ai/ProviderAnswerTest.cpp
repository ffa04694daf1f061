// How each provider client reads an answer: the text, or the error it stands for.

#include "ai/AnthropicClient.h"
#include "ai/GeminiClient.h"
#include "ai/OpenAIClient.h"
#include "support/AITestSupport.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

struct AnswerCase {
    const char* name;
    AIProvider provider;
    std::string body;
    AIResult<std::string> expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

AIResult<std::string> readAnswer(AIProvider provider, const std::string& body)
{
    const Bytes bytes(body.begin(), body.end());
    switch (provider) {
    case AIProvider::anthropic:
        return AnthropicClient::text(bytes);
    case AIProvider::openai:
        return OpenAIClient::text(bytes);
    case AIProvider::gemini:
        return GeminiClient::text(bytes);
    }
    return AIError::badResponse();
}

class ProviderAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(ProviderAnswerTest, readsTheAnswer)
{
    EXPECT_EQ(readAnswer(GetParam().provider, GetParam().body), GetParam().expected);
}

constexpr AIProvider anthropic = AIProvider::anthropic;
constexpr AIProvider openai = AIProvider::openai;
constexpr AIProvider gemini = AIProvider::gemini;
const AIResult<std::string> refusal = AIError::refusal();
const AIResult<std::string> truncated = AIError::truncated();
const AIResult<std::string> noText = AIError::noText();
const AIResult<std::string> badResponse = AIError::badResponse();
AIResult<std::string> text(const char* value)
{
    return std::string(value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Anthropic, ProviderAnswerTest, testing::Values(
    AnswerCase{"textBlocksJoinedAndTrimmed", anthropic,
        R"({"content": [{"type": "text", "text": "\n Hello"}, {"type": "tool_use", "text": "x"},
                        {"type": "text", "text": ", world \n"}], "stop_reason": "end_turn"})",
        text("Hello, world")},
    AnswerCase{"textBlockWithoutStringTextSkipped", anthropic,
        R"({"content": [{"type": "text", "text": 7}, {"type": "text"}, {"type": "text", "text": "ok"}]})",
        text("ok")},
    AnswerCase{"cutOffTextDiscarded", anthropic,
        R"({"content": [{"type": "text", "text": "| a | b |"}], "stop_reason": "max_tokens"})", truncated},
    AnswerCase{"contextWindowFull", anthropic,
        R"({"content": [{"type": "text", "text": "| a |"}], "stop_reason": "model_context_window_exceeded"})",
        truncated},
    AnswerCase{"refusal", anthropic, R"({"content": [], "stop_reason": "refusal"})", refusal},
    AnswerCase{"stopReasonNotAStringIgnored", anthropic,
        R"({"content": [{"type": "text", "text": "ok"}], "stop_reason": null})", text("ok")},
    AnswerCase{"onlyWhiteSpace", anthropic, R"({"content": [{"type": "text", "text": " \n\t"}]})", noText},
    AnswerCase{"noBlocks", anthropic, R"({"content": [], "stop_reason": "end_turn"})", noText},
    AnswerCase{"noContent", anthropic, R"({"stop_reason": "end_turn"})", badResponse},
    AnswerCase{"contentNotObjects", anthropic, R"({"content": [{"type": "text", "text": "a"}, "b"]})",
        badResponse},
    AnswerCase{"topLevelArray", anthropic, R"([{"type": "text", "text": "a"}])", badResponse},
    AnswerCase{"emptyBody", anthropic, "", badResponse},
    AnswerCase{"html", anthropic, "<html><body>Bad gateway</body></html>", badResponse}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(OpenAI, ProviderAnswerTest, testing::Values(
    AnswerCase{"reasoningItemSkipped", openai,
        R"({"status": "completed", "output": [
              {"type": "reasoning", "content": [{"type": "output_text", "text": "thinking"}]},
              {"type": "message", "content": [{"type": "output_text", "text": " Hei "}]}]})",
        text("Hei")},
    AnswerCase{"partsAndMessagesJoined", openai,
        R"({"output": [{"type": "message", "content": [{"type": "output_text", "text": "a"},
                                                       {"type": "output_text", "text": 5},
                                                       {"type": "annotation", "text": "x"},
                                                       {"type": "output_text", "text": "b"}]},
                       {"type": "message", "content": [{"type": "output_text", "text": "c"}]}]})",
        text("abc")},
    AnswerCase{"otherStatusGoesOn", openai,
        R"({"status": "in_progress", "output": [{"type": "message", "content": [{"type": "output_text", "text": "x"}]}]})",
        text("x")},
    AnswerCase{"refusalOnly", openai,
        R"({"status": "completed", "output": [{"type": "message", "content": [{"type": "refusal", "refusal": "I can't help with that."}]}]})",
        refusal},
    AnswerCase{"textWinsOverRefusal", openai,
        R"({"output": [{"type": "message", "content": [{"type": "refusal"}, {"type": "output_text", "text": "partly"}]}]})",
        text("partly")},
    AnswerCase{"cutOff", openai,
        R"({"status": "incomplete", "incomplete_details": {"reason": "max_output_tokens"},
            "output": [{"type": "message", "content": [{"type": "output_text", "text": "partial"}]}]})",
        truncated},
    AnswerCase{"contentFilter", openai,
        R"({"status": "incomplete", "incomplete_details": {"reason": "content_filter"}, "output": []})", refusal},
    AnswerCase{"incompleteOtherReason", openai,
        R"({"status": "incomplete", "incomplete_details": {"reason": "interrupted"}, "output": []})", badResponse},
    AnswerCase{"incompleteWithoutDetails", openai, R"({"status": "incomplete", "output": []})", badResponse},
    AnswerCase{"incompleteReasonNotString", openai,
        R"({"status": "incomplete", "incomplete_details": {"reason": 1}, "output": []})", badResponse},
    AnswerCase{"failed", openai,
        R"({"status": "failed", "output": [{"type": "message", "content": [{"type": "output_text", "text": "x"}]}]})",
        badResponse},
    AnswerCase{"malformedContentCountsAsEmpty", openai,
        R"({"output": [{"type": "message", "content": "text"}, {"type": "message", "content": [1]}]})", noText},
    AnswerCase{"noOutput", openai, R"({"status": "completed"})", badResponse},
    AnswerCase{"outputNotObjects", openai, R"({"output": [[]]})", badResponse},
    AnswerCase{"notJSON", openai, "Internal error", badResponse}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(Gemini, ProviderAnswerTest, testing::Values(
    AnswerCase{"thoughtSkipped", gemini,
        R"({"candidates": [{"content": {"parts": [{"text": "Let me think", "thought": true},
                                                   {"text": " Bonjour ", "thought": false}, {"text": "!"}]},
                            "finishReason": "STOP"}]})",
        text("Bonjour !")},
    AnswerCase{"onlyFirstCandidateRead", gemini,
        R"({"candidates": [{"content": {"parts": [{"text": "one"}]}}, {"content": {"parts": [{"text": "two"}]}}]})",
        text("one")},
    AnswerCase{"cutOff", gemini,
        R"({"candidates": [{"content": {"parts": [{"text": "partial"}]}, "finishReason": "MAX_TOKENS"}]})", truncated},
    AnswerCase{"safety", gemini, R"({"candidates": [{"finishReason": "SAFETY"}]})", refusal},
    AnswerCase{"recitation", gemini,
        R"({"candidates": [{"content": {"parts": [{"text": "x"}]}, "finishReason": "RECITATION"}]})", refusal},
    AnswerCase{"prohibitedContent", gemini, R"({"candidates": [{"finishReason": "PROHIBITED_CONTENT"}]})", refusal},
    AnswerCase{"blocklist", gemini, R"({"candidates": [{"finishReason": "BLOCKLIST"}]})", refusal},
    AnswerCase{"imageSafety", gemini, R"({"candidates": [{"finishReason": "IMAGE_SAFETY"}]})", refusal},
    AnswerCase{"personalData", gemini, R"({"candidates": [{"finishReason": "SPII"}]})", refusal},
    AnswerCase{"imageProhibited", gemini, R"({"candidates": [{"finishReason": "IMAGE_PROHIBITED_CONTENT"}]})",
        refusal},
    AnswerCase{"imageRecitation", gemini, R"({"candidates": [{"finishReason": "IMAGE_RECITATION"}]})", refusal},
    AnswerCase{"otherReasonGoesOn", gemini,
        R"({"candidates": [{"content": {"parts": [{"text": "x"}]}, "finishReason": "FINISH_REASON_UNSPECIFIED"}]})",
        text("x")},
    AnswerCase{"missingPartsCountAsEmpty", gemini, R"({"candidates": [{"content": {"role": "model"}}]})", noText},
    AnswerCase{"onlyThoughts", gemini,
        R"({"candidates": [{"content": {"parts": [{"text": "hmm", "thought": true}]}}]})", noText},
    AnswerCase{"promptBlocked", gemini, R"({"promptFeedback": {"blockReason": "SAFETY"}})", refusal},
    AnswerCase{"emptyCandidatesPromptBlocked", gemini,
        R"({"candidates": [], "promptFeedback": {"blockReason": "OTHER"}})", refusal},
    AnswerCase{"feedbackWithoutBlockReason", gemini, R"({"promptFeedback": {"safetyRatings": []}})", badResponse},
    AnswerCase{"candidatesNotObjects", gemini, R"({"candidates": ["x"]})", badResponse},
    AnswerCase{"emptyObject", gemini, "{}", badResponse},
    AnswerCase{"topLevelString", gemini, R"("text")", badResponse}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

} // namespace
} // namespace brimla
