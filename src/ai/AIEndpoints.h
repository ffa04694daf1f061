#pragma once

#include "ai/AIError.h"
#include "ai/AIProvider.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// Where each provider's service is reached: a base URL of scheme, host and optional port, to
// which each client appends its fixed path. By default the providers' own hosts; each can be
// replaced (a compatible gateway, a test server) through an environment variable.
class AIEndpoints final {
public:
    // The providers' own services.
    AIEndpoints();
    // The providers' services, each replaced by its variable (BRIMLA_ANTHROPIC_BASE_URL,
    // BRIMLA_OPENAI_BASE_URL, BRIMLA_GEMINI_BASE_URL) when that is set and not empty.
    static AIEndpoints fromEnvironment();
    // Every provider at one base URL, as a test server offers them.
    static AIEndpoints allAt(std::string_view baseURL);

    static std::string_view environmentVariable(AIProvider provider);

    // Replaces one provider's base URL; `origin` names where it came from in the refusal.
    void setBaseURL(AIProvider provider, std::string_view url, std::string_view origin);
    // "scheme://host[:port]", or why the configured base URL is refused.
    const AIResult<std::string>& baseURL(AIProvider provider) const;

private:
    std::array<AIResult<std::string>, 3> m_baseURLs;
};

// True when libcurl's URL parser accepts the text as an absolute URL; a TransportError when
// libcurl cannot be loaded.
AIResult<bool> parsesAsURL(std::string_view url);

// Why a URL may not be requested: a scheme other than https:// and http://, or http:// to a
// host that is not a loopback address (127.0.0.0/8, ::1, localhost), or libcurl cannot be
// loaded. None when it may.
std::optional<std::string> urlRefusal(std::string_view url);

} // namespace brimla
