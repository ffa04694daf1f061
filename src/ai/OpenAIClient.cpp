/*
 * Sends one completion request to OpenAI through the shared AIClient and turns the answer into
 * text or an AIError. `complete` is the only path: `body` builds the JSON from the request's text
 * and image blocks, `headers` adds the bearer key, `AIClient::post` sends them with the request's
 * timeout, and `text` reads the raw answer. `text` relies on the `provideranswer` helpers for
 * parsing, member lookup and the final trim, so the checks it shares with other providers live
 * there.
 */
#include "ai/OpenAIClient.h"

#include "ai/AIClient.h"
#include "ai/ProviderAnswer.h"

#include <nlohmann/json.hpp>

namespace brimla {

using nlohmann::json;

AIResult<std::string> OpenAIClient::complete(const AIClient& client, const AIRequest& request,
                                             const std::string& apiKey)
{
    // A failed post (network, HTTP or timeout error, as `AIClient` reports it) is returned
    // unchanged; only a body that arrived is parsed.
    AIResult<Bytes> response =
        client.post(AIProvider::openai, path, headers(apiKey), body(request), request.timeout);
    if (!response)
        return response.error();
    return text(response.value());
}

json OpenAIClient::body(const AIRequest& request)
{
    json content = json::array();
    for (const AIContentBlock& block : request.content) {
        // Each block is either text or an image; a payload of any other kind adds nothing to the
        // message.
        if (const auto* text = std::get_if<AIContentBlock::Text>(&block.payload)) {
            content.push_back({{"type", "input_text"}, {"text", text->text}});
        } else if (const auto* image = std::get_if<AIContentBlock::Image>(&block.payload)) {
            // The image goes inline as a data URL, for example `data:image/png;base64,` followed
            // by the base64 text, so no upload step is needed; `detail` is always `high`.
            content.push_back({{"type", "input_image"},
                               {"image_url", "data:" + image->mediaType + ";base64," + image->base64},
                               {"detail", "high"}});
        }
    }
    // Everything goes into a single user message, and `store: false` asks the provider not to keep
    // the exchange.
    json body = {
        {"model", request.model},
        {"instructions", request.system},
        {"input", json::array({{{"role", "user"}, {"content", std::move(content)}}})},
        {"max_output_tokens", request.maxTokens},
        {"store", false},
    };
    // Reasoning models answer sooner with little or no reasoning; other models reject the field.
    if (request.model.starts_with("gpt-6"))
        body["reasoning"] = {{"effort", "low"}};
    else if (request.model.starts_with("gpt-5"))
        body["reasoning"] = {{"effort", "none"}};
    return body;
}

HTTPHeaders OpenAIClient::headers(const std::string& apiKey)
{
    // The key is used exactly as given, so an empty key sends `Bearer ` with nothing after it.
    return {{"Authorization", "Bearer " + apiKey}};
}

// Checks run in a fixed order: the answer must parse as an object, then the status is read, and
// only then the output.
AIResult<std::string> OpenAIClient::text(const Bytes& response)
{
    const json answer = provideranswer::parseObject(response);
    if (answer.is_discarded())
        return AIError::badResponse();

    // A missing or non-string `status` is not an error; the answer is read from `output` as if it
    // had completed.
    if (const std::string* status = provideranswer::stringMember(answer, "status")) {
        if (*status == "incomplete") {
            // For an incomplete answer, the reason picks the error: `max_output_tokens` gives
            // truncated, `content_filter` gives refusal, and anything else, including missing
            // details, gives badResponse.
            const auto details = answer.find("incomplete_details");
            const std::string* reason =
                details == answer.end() ? nullptr : provideranswer::stringMember(*details, "reason");
            if (reason && *reason == "max_output_tokens")
                return AIError::truncated();
            if (reason && *reason == "content_filter")
                return AIError::refusal();
            return AIError::badResponse();
        }
        // Any other status, such as `completed`, goes on to read the output.
        if (*status == "failed")
            return AIError::badResponse();
    }

    const auto output = answer.find("output");
    // An empty output array passes this check and then ends as noText in `finish`.
    if (output == answer.end() || !provideranswer::isArrayOfObjects(*output))
        return AIError::badResponse();
    std::string joined;
    bool refused = false;
    for (const json& item : *output) {
        const std::string* itemType = provideranswer::stringMember(item, "type");
        const auto content = item.find("content");
        // Items that are not messages, such as reasoning items, are skipped, as is a message whose
        // `content` is not an array of objects.
        if (!itemType || *itemType != "message" || content == item.end() ||
            !provideranswer::isArrayOfObjects(*content)) {
            continue;
        }
        for (const json& part : *content) {
            const std::string* type = provideranswer::stringMember(part, "type");
            if (!type)
                continue;
            // Text parts are appended with no separator, so `Hello` and ` world` join to `Hello
            // world`.
            if (*type == "output_text") {
                if (const std::string* text = provideranswer::stringMember(part, "text"))
                    joined += *text;
            } else if (*type == "refusal") {
                refused = true;
            }
        }
    }
    // A refusal is reported only when no text is left after trimming; text found beside a refusal
    // part is returned as the answer.
    AIResult<std::string> finished = provideranswer::finish(joined);
    if (!finished && refused)
        return AIError::refusal();
    return finished;
}

} // namespace brimla
