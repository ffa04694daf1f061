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

// The Anthropic Messages API.
class AnthropicClient final {
public:
    AnthropicClient() = delete;

    static constexpr std::string_view path = "/v1/messages";

    // Sends the request through the client and reads the answer.
    static AIResult<std::string> complete(const AIClient& client, const AIRequest& request,
                                          const std::string& apiKey);
    // The trimmed answer text; refusal, truncated, noText or badResponse otherwise.
    static AIResult<std::string> text(const Bytes& response);

    static nlohmann::json body(const AIRequest& request);
    static HTTPHeaders headers(const std::string& apiKey);
};

} // namespace brimla
