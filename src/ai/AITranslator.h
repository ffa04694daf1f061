#pragma once

#include "ai/AIConfig.h"
#include "ai/AIError.h"

#include <functional>
#include <string>
#include <string_view>

namespace brimla {

class AIClient;
class MainQueue;

// Translates a text into a language named in full ("Norwegian Bokmål"), with the chosen model.
class AITranslator final {
public:
    explicit AITranslator(AIClient& client) : m_client(client) {}

    // The system prompt for a target language.
    static std::string prompt(std::string_view language);

    // Blocking: for the command-line tool and for work already on a worker thread. A blank text
    // fails with emptyInput before any request; otherwise the text is sent as received.
    AIResult<std::string> translate(const std::string& text, std::string_view language,
                                    const AIConfig::Selection& selection) const;
    // The same on the client's worker threads; the completion runs on `resultQueue`.
    void translate(std::string text, std::string language, const AIConfig::Selection& selection,
                   MainQueue& resultQueue, std::function<void(AIResult<std::string>)> completion);

private:
    AIClient& m_client;
};

} // namespace brimla
