#pragma once

#include "ai/AIProvider.h"
#include "base/Result.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace brimla {

// Why an AI call failed, in the words the user sees after the caller's own prefix
// ("Translation failed: ").
class AIError final {
public:
    enum class Kind { missingAPIKey, http, emptyInput, refusal, truncated, noText, badResponse };

    static AIError missingAPIKey(AIProvider provider);
    // A status outside 200…299, with the provider's error text or "request failed".
    static AIError http(int status, std::string message);
    static AIError emptyInput() { return AIError(Kind::emptyInput); }
    static AIError refusal() { return AIError(Kind::refusal); }
    static AIError truncated() { return AIError(Kind::truncated); }
    static AIError noText() { return AIError(Kind::noText); }
    static AIError badResponse() { return AIError(Kind::badResponse); }

    Kind kind() const { return m_kind; }
    // The payloads; meaningful only for the kinds that carry them.
    AIProvider provider() const { return m_provider; }
    int status() const { return m_status; }
    const std::string& message() const { return m_message; }

    std::string description() const;

    // Equal when kind and payload are equal.
    bool operator==(const AIError&) const = default;

private:
    explicit AIError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    AIProvider m_provider = AIProvider::anthropic;
    int m_status = 0;
    std::string m_message;
};

// A failure below the AI protocols, passed on with that layer's own description: libcurl's
// (no network, time-out, TLS), the dynamic loader's when libcurl cannot be loaded, the JSON
// serialiser's, or a base URL that is refused.
struct TransportError {
    std::string description;
    bool operator==(const TransportError&) const = default;
};

// Either kind of failure of an AI call.
class AIFailure final {
public:
    AIFailure(AIError error) : m_error(std::move(error)) {}
    AIFailure(TransportError error) : m_error(std::move(error)) {}

    // The AI error, or nullptr for a transport failure.
    const AIError* aiError() const { return std::get_if<AIError>(&m_error); }
    const TransportError* transportError() const { return std::get_if<TransportError>(&m_error); }
    std::string description() const;

    bool operator==(const AIFailure&) const = default;

private:
    std::variant<AIError, TransportError> m_error;
};

// At most the first `maxLogBytes` of a failure's description, cut between characters: a provider's
// error text, read from its answer, can be of any length.
inline constexpr std::size_t maxLogBytes = 2048;
std::string boundedForLog(std::string_view description);

// The value of an AI operation or its failure.
template <typename T> using AIResult = Result<T, AIFailure>;

} // namespace brimla
