#pragma once

#include "ai/AIError.h"
#include "ai/AIRequest.h"
#include "ai/HTTPTransport.h"
#include "base/Bytes.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace brimla {

class AIClient;
class AIEndpoints;

// The Gemini generateContent API.
class GeminiClient final {
public:
    GeminiClient() = delete;

    // Sends the request through the client and reads the answer.
    static AIResult<std::string> complete(const AIClient& client, const AIRequest& request,
                                          const std::string& apiKey);
    // The trimmed answer text; refusal, truncated, noText or badResponse otherwise.
    static AIResult<std::string> text(const Bytes& response);

    // The model's generateContent URL: base + "/v1beta/models/" + the percent-encoded model id +
    // ":generateContent"; HTTP 400 "invalid model id" when that is not a URL.
    static AIResult<std::string> endpoint(const AIEndpoints& endpoints, std::string_view model);
    // The entries the model's thinking configuration adds to "generationConfig".
    static nlohmann::json thinkingConfig(std::string_view model);
    static nlohmann::json body(const AIRequest& request);
    static HTTPHeaders headers(const std::string& apiKey);
};

} // namespace brimla
