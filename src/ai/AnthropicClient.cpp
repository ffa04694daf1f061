/*
 * Speaks the Anthropic Messages API. body turns an AIRequest into the JSON payload, headers carry
 * the key, complete posts both through AIClient, and text reads the reply. A failure from the post
 * is returned as it came; only a received answer is parsed.
 */
#include "ai/AnthropicClient.h"

#include "ai/AIClient.h"
#include "ai/ProviderAnswer.h"

#include <nlohmann/json.hpp>

namespace brimla {

using nlohmann::json;

AIResult<std::string> AnthropicClient::complete(const AIClient& client, const AIRequest& request,
                                                const std::string& apiKey)
{
    AIResult<Bytes> response =
        client.post(AIProvider::anthropic, path, headers(apiKey), body(request), request.timeout);
    if (!response)
        return response.error();
    return text(response.value());
}

json AnthropicClient::body(const AIRequest& request)
{
    // Blocks keep their order; text and image payloads become the API's two content kinds, with
    // images sent inline as base64.
    json content = json::array();
    for (const AIContentBlock& block : request.content) {
        if (const auto* text = std::get_if<AIContentBlock::Text>(&block.payload)) {
            content.push_back({{"type", "text"}, {"text", text->text}});
        } else if (const auto* image = std::get_if<AIContentBlock::Image>(&block.payload)) {
            content.push_back(
                {{"type", "image"},
                 {"source",
                  {{"type", "base64"}, {"media_type", image->mediaType}, {"data", image->base64}}}});
        }
    }
    // All content goes in one user message, thinking is turned off, and the system prompt travels
    // in its own field.
    return {
        {"model", request.model},
        {"max_tokens", request.maxTokens},
        {"thinking", {{"type", "disabled"}}},
        {"system", request.system},
        {"messages", json::array({{{"role", "user"}, {"content", std::move(content)}}})},
    };
}

HTTPHeaders AnthropicClient::headers(const std::string& apiKey)
{
    return {{"x-api-key", apiKey}, {"anthropic-version", "2023-06-01"}};
}

AIResult<std::string> AnthropicClient::text(const Bytes& response)
{
    const json answer = provideranswer::parseObject(response);
    if (answer.is_discarded())
        return AIError::badResponse();

    // The stop reason is checked before the content, so a refused or cut-off answer fails even if
    // it carries partial text.
    if (const std::string* stopReason = provideranswer::stringMember(answer, "stop_reason")) {
        if (*stopReason == "refusal")
            return AIError::refusal();
        // A full context window cuts the answer off just as the token limit does.
        if (*stopReason == "max_tokens" || *stopReason == "model_context_window_exceeded")
            return AIError::truncated();
    }

    const auto content = answer.find("content");
    if (content == answer.end() || !provideranswer::isArrayOfObjects(*content))
        return AIError::badResponse();
    // Blocks whose type is not text, or that lack a text string, are skipped. The rest are joined
    // with no separator: two blocks "a" and "b" give "ab".
    std::string joined;
    for (const json& block : *content) {
        const std::string* type = provideranswer::stringMember(block, "type");
        const std::string* text = provideranswer::stringMember(block, "text");
        if (type && *type == "text" && text)
            joined += *text;
    }
    return provideranswer::finish(joined);
}

} // namespace brimla
