/*
 * Speaks the Gemini generateContent API. endpoint builds the per-model URL, body and
 * thinkingConfig build the payload, headers carry the key, complete posts them through AIClient,
 * and text reads the reply. The model id is part of the URL, so it is percent-encoded and the
 * result is checked as a URL before anything is sent.
 */
#include "ai/GeminiClient.h"

#include "ai/AIClient.h"
#include "ai/AIEndpoints.h"
#include "ai/ProviderAnswer.h"

#include <array>
#include <nlohmann/json.hpp>

namespace brimla {

using nlohmann::json;

namespace {

// The characters a URL path may hold unencoded.
bool isPathCharacter(unsigned char c)
{
    // ASCII letters and digits always pass. Bytes of 0x80 and above, as in UTF-8 text, never match
    // either test.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string percentEncodedPath(std::string_view text)
{
    // Each other byte becomes % followed by two upper-case hex digits, high nibble first. A space
    // (0x20) gives %20, and '%' itself (0x25) gives %25, so a literal % in an id is not read as an
    // escape.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // Reserved at the input length, which is the least the output can be.
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPathCharacter(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

// Finish reasons of an answer withheld by the service's filters.
constexpr std::array<std::string_view, 8> blockedReasons{
    "SAFETY",       "RECITATION", "PROHIBITED_CONTENT",       "BLOCKLIST",
    "IMAGE_SAFETY", "SPII",       "IMAGE_PROHIBITED_CONTENT", "IMAGE_RECITATION",
};

} // namespace

AIResult<std::string> GeminiClient::complete(const AIClient& client, const AIRequest& request,
                                             const std::string& apiKey)
{
    const AIResult<std::string> url = endpoint(client.endpoints(), request.model);
    if (!url)
        return url.error();
    AIResult<Bytes> response = client.post(url.value(), headers(apiKey), body(request), request.timeout);
    if (!response)
        return response.error();
    return text(response.value());
}

AIResult<std::string> GeminiClient::endpoint(const AIEndpoints& endpoints, std::string_view model)
{
    const AIResult<std::string>& base = endpoints.baseURL(AIProvider::gemini);
    if (!base)
        return base.error();
    // For model gemini-2.5-flash this gives the base URL followed by
    // /v1beta/models/gemini-2.5-flash:generateContent. '/' and '.' are kept, so they reach the
    // path as written.
    std::string url = base.value() + "/v1beta/models/" + percentEncodedPath(model) + ":generateContent";
    const AIResult<bool> parses = parsesAsURL(url);
    if (!parses)
        return parses.error();
    // An error from the check itself is passed on above. A URL that merely fails to parse is
    // blamed on the model id as a 400.
    if (!parses.value())
        return AIError::http(400, "invalid model id");
    return url;
}

json GeminiClient::thinkingConfig(std::string_view model)
{
    // gemini-3-pro gets a low thinking level and gemini-2.5-flash a zero budget. gemini-2.5-pro,
    // or any other model, gets no thinking setting at all.
    if (model.starts_with("gemini-3"))
        return {{"thinkingConfig", {{"thinkingLevel", "low"}}}};
    if (model.starts_with("gemini-2.5") && model.find("pro") == std::string_view::npos)
        return {{"thinkingConfig", {{"thinkingBudget", 0}}}};
    return json::object();
}

json GeminiClient::body(const AIRequest& request)
{
    json parts = json::array();
    for (const AIContentBlock& block : request.content) {
        if (const auto* text = std::get_if<AIContentBlock::Text>(&block.payload))
            parts.push_back({{"text", text->text}});
        else if (const auto* image = std::get_if<AIContentBlock::Image>(&block.payload))
            parts.push_back({{"inlineData", {{"mimeType", image->mediaType}, {"data", image->base64}}}});
    }
    // update merges the thinking keys beside maxOutputTokens; an empty object leaves only the
    // token limit.
    json generationConfig = {{"maxOutputTokens", request.maxTokens}};
    generationConfig.update(thinkingConfig(request.model));
    return {
        {"systemInstruction", {{"parts", json::array({{{"text", request.system}}})}}},
        {"contents", json::array({{{"role", "user"}, {"parts", std::move(parts)}}})},
        {"generationConfig", std::move(generationConfig)},
    };
}

HTTPHeaders GeminiClient::headers(const std::string& apiKey)
{
    return {{"x-goog-api-key", apiKey}};
}

AIResult<std::string> GeminiClient::text(const Bytes& response)
{
    const json answer = provideranswer::parseObject(response);
    if (answer.is_discarded())
        return AIError::badResponse();

    const auto candidates = answer.find("candidates");
    // Only the first candidate is read.
    if (candidates != answer.end() && provideranswer::isArrayOfObjects(*candidates) && !candidates->empty()) {
        const json& first = candidates->front();
        if (const std::string* finishReason = provideranswer::stringMember(first, "finishReason")) {
            // Any other finish reason, or none, falls through to reading the parts.
            if (*finishReason == "MAX_TOKENS")
                return AIError::truncated();
            for (std::string_view blocked : blockedReasons) {
                if (*finishReason == blocked)
                    return AIError::refusal();
            }
        }
        std::string joined;
        const auto content = first.find("content");
        if (content != first.end() && content->is_object()) {
            const auto parts = content->find("parts");
            if (parts != content->end() && provideranswer::isArrayOfObjects(*parts)) {
                for (const json& part : *parts) {
                    // Parts with thought set to true are left out. Missing content or parts leave
                    // the joined text empty.
                    const auto thought = part.find("thought");
                    if (thought != part.end() && thought->is_boolean() && thought->get<bool>())
                        continue;
                    if (const std::string* text = provideranswer::stringMember(part, "text"))
                        joined += *text;
                }
            }
        }
        return provideranswer::finish(joined);
    }

    // When there is no usable candidate, a blockReason in promptFeedback is reported as a refusal;
    // anything else counts as an unreadable answer.
    const auto feedback = answer.find("promptFeedback");
    if (feedback != answer.end() && feedback->is_object() && feedback->contains("blockReason"))
        return AIError::refusal();
    return AIError::badResponse();
}

} // namespace brimla
