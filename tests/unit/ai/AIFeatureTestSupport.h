#pragma once

// Shared by the structuring and translation tests: a client whose transport answers every
// request as Anthropic would with one text, and reads back what was sent.

#include "ai/AIClient.h"
#include "ai/AIConfig.h"
#include "support/AITestSupport.h"

#include <nlohmann/json.hpp>
#include <string>

namespace brimla::test {

class AnsweringClient {
public:
    explicit AnsweringClient(const std::string& answer = "")
        : client(transport, AIEndpoints::allAt("http://127.0.0.1:9"))
    {
        answerWith(answer);
    }

    void answerWith(const std::string& answer)
    {
        const nlohmann::json body{{"content", {{{"type", "text"}, {"text", answer}}}},
                                  {"stop_reason", "end_turn"}};
        transport.setReply(jsonResponse(200, body.dump()));
    }

    // The JSON body of the only request sent.
    nlohmann::json sentBody() const
    {
        const auto requests = transport.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.front().body);
    }

    static AIConfig::Selection selection()
    {
        return {AIProvider::anthropic, "sk-test", "text-model", "vision-model"};
    }

    RecordingHTTPTransport transport;
    AIClient client;
};

} // namespace brimla::test
