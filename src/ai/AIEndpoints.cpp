#include "ai/AIEndpoints.h"

#include "base/Text.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <netinet/in.h>

namespace brimla {

namespace {

constexpr std::string_view loopbackOnly =
    "plain http:// is accepted only for a loopback address (127.0.0.0/8, ::1 or localhost)";

struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using URLHandle = std::unique_ptr<CURLU, URLDeleter>;

// One part of a parsed URL; none when the URL has no such part.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string result(value);
    curl_free(value);
    return result;
}

URLHandle parseURL(std::string_view text)
{
    URLHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK)
        return nullptr;
    return url;
}

// The host as libcurl's URL parser gives it: IPv4 in dotted form, IPv6 in brackets.
bool isLoopbackHost(std::string_view host)
{
    if (text::equalsIgnoringAsciiCase(host, "localhost"))
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        const std::string inner(host.substr(1, host.size() - 2));
        return inet_pton(AF_INET6, inner.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    return inet_pton(AF_INET, std::string(host).c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
}

// The refusal of a parsed URL's scheme and host, if any.
std::optional<std::string> refusal(CURLU* url)
{
    const std::string scheme = urlPart(url, CURLUPART_SCHEME).value_or(std::string());
    if (scheme == "https")
        return std::nullopt;
    if (scheme != "http")
        return "only https:// is accepted (" + std::string(loopbackOnly) + ")";
    if (!isLoopbackHost(urlPart(url, CURLUPART_HOST).value_or(std::string())))
        return std::string(loopbackOnly);
    return std::nullopt;
}

AIResult<std::string> checkedBaseURL(std::string_view text, std::string_view origin)
{
    const auto refused = [&](std::string_view reason) {
        return TransportError{std::string(origin) + ": " + std::string(reason)};
    };
    const URLHandle url = parseURL(text);
    if (!url)
        return refused("not a URL");
    if (std::optional<std::string> reason = refusal(url.get()))
        return refused(*reason);
    const std::string path = urlPart(url.get(), CURLUPART_PATH).value_or("/");
    if (path != "/" || urlPart(url.get(), CURLUPART_QUERY) || urlPart(url.get(), CURLUPART_FRAGMENT) ||
        urlPart(url.get(), CURLUPART_USER) || urlPart(url.get(), CURLUPART_PASSWORD)) {
        return refused("give only the scheme, host and port (the paths are fixed)");
    }
    std::string normalised =
        *urlPart(url.get(), CURLUPART_SCHEME) + "://" + *urlPart(url.get(), CURLUPART_HOST);
    if (std::optional<std::string> port = urlPart(url.get(), CURLUPART_PORT))
        normalised += ":" + *port;
    return normalised;
}

} // namespace

AIEndpoints::AIEndpoints()
    : m_baseURLs{std::string("https://api.anthropic.com"), std::string("https://api.openai.com"),
                 std::string("https://generativelanguage.googleapis.com")}
{
}

AIEndpoints AIEndpoints::fromEnvironment()
{
    AIEndpoints endpoints;
    for (AIProvider provider : allAIProviders()) {
        const std::string variable(environmentVariable(provider));
        const char* value = std::getenv(variable.c_str());
        if (value && *value)
            endpoints.setBaseURL(provider, value, variable);
    }
    return endpoints;
}

AIEndpoints AIEndpoints::allAt(std::string_view baseURL)
{
    AIEndpoints endpoints;
    for (AIProvider provider : allAIProviders())
        endpoints.setBaseURL(provider, baseURL, "base URL");
    return endpoints;
}

std::string_view AIEndpoints::environmentVariable(AIProvider provider)
{
    switch (provider) {
    case AIProvider::anthropic:
        return "BRIMLA_ANTHROPIC_BASE_URL";
    case AIProvider::openai:
        return "BRIMLA_OPENAI_BASE_URL";
    case AIProvider::gemini:
        return "BRIMLA_GEMINI_BASE_URL";
    }
    return "BRIMLA_ANTHROPIC_BASE_URL";
}

void AIEndpoints::setBaseURL(AIProvider provider, std::string_view url, std::string_view origin)
{
    m_baseURLs[static_cast<std::size_t>(provider)] = checkedBaseURL(url, origin);
}

const AIResult<std::string>& AIEndpoints::baseURL(AIProvider provider) const
{
    return m_baseURLs[static_cast<std::size_t>(provider)];
}

bool parsesAsURL(std::string_view url)
{
    return parseURL(url) != nullptr;
}

std::optional<std::string> urlRefusal(std::string_view url)
{
    const URLHandle parsed = parseURL(url);
    if (!parsed)
        return "not a URL";
    return refusal(parsed.get());
}

} // namespace brimla
