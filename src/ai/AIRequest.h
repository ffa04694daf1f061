#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brimla {

// One block of the single user turn of a request.
struct AIContentBlock {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Image {
        std::string base64;    // standard alphabet, no line breaks
        std::string mediaType; // "image/png" or "image/jpeg"
        bool operator==(const Image&) const = default;
    };

    static AIContentBlock text(std::string text) { return {Text{std::move(text)}}; }
    static AIContentBlock image(std::string base64, std::string mediaType)
    {
        return {Image{std::move(base64), std::move(mediaType)}};
    }

    std::variant<Text, Image> payload;
    bool operator==(const AIContentBlock&) const = default;
};

// What an AI feature asks of a model, independent of the provider: one system prompt and one
// user turn.
struct AIRequest {
    std::string system;
    std::vector<AIContentBlock> content;
    std::string model;
    int maxTokens = 0;     // upper limit on output tokens
    double timeout = 60.0; // seconds for the whole HTTP exchange
    bool operator==(const AIRequest&) const = default;
};

// The request of the connectivity check in Settings (and `brimla ai check`): any answer text
// means the provider, model and key work.
inline AIRequest connectivityCheckRequest(std::string model)
{
    return AIRequest{"You are a connectivity check. Reply with exactly: OK",
                     {AIContentBlock::text("ping")},
                     std::move(model),
                     1024,
                     20.0};
}

} // namespace brimla
