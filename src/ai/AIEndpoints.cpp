#include "ai/AIEndpoints.h"

#include "ai/CurlLibrary.h"
#include "base/Text.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>

namespace brimla {

namespace {

constexpr std::string_view loopbackOnly =
    "plain http:// is accepted only for a loopback address (127.0.0.0/8, ::1 or localhost)";

// A URL as libcurl's parser read it.
class ParsedURL final {
public:
    // None when libcurl does not take the text as an absolute URL.
    static std::optional<ParsedURL> parse(const CurlLibrary& curl, std::string_view text)
    {
        ParsedURL parsed(curl);
        // A null handle from libcurl also fails here. With no flags libcurl adds no default
        // scheme, so text without one is not taken as a URL.
        if (!parsed.m_url ||
            curl.urlSet(parsed.m_url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK)
            return std::nullopt;
        return parsed;
    }

    // One part; none when the URL has no such part.
    std::optional<std::string> part(CURLUPart part) const
    {
        char* value = nullptr;
        // libcurl allocates the part's text, so it is copied and then released through the
        // library's free.
        if (m_curl.urlGet(m_url.get(), part, &value, 0) != CURLUE_OK || !value)
            return std::nullopt;
        std::string result(value);
        m_curl.free(value);
        return result;
    }

private:
    explicit ParsedURL(const CurlLibrary& curl) : m_curl(curl), m_url(curl.url(), curl.urlCleanup) {}

    const CurlLibrary& m_curl;
    std::unique_ptr<CURLU, void (*)(CURLU*)> m_url;
};

// The host as libcurl's URL parser gives it: IPv4 in dotted form, IPv6 in brackets.
bool isLoopbackHost(std::string_view host)
{
    if (text::equalsIgnoringAsciiCase(host, "localhost"))
        return true;
    // The brackets are removed before inet_pton, which takes a bare address: "[::1]" becomes
    // "::1". The size test keeps the inner text non-empty.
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
std::optional<std::string> refusal(const ParsedURL& url)
{
    const std::string scheme = url.part(CURLUPART_SCHEME).value_or(std::string());
    // A URL with no scheme part reads as empty and gets the https-only refusal below.
    if (scheme == "https")
        return std::nullopt;
    if (scheme != "http")
        return "only https:// is accepted (" + std::string(loopbackOnly) + ")";
    if (!isLoopbackHost(url.part(CURLUPART_HOST).value_or(std::string())))
        return std::string(loopbackOnly);
    return std::nullopt;
}

AIResult<std::string> checkedBaseURL(std::string_view text, std::string_view origin)
{
    const auto refused = [&](std::string_view reason) {
        return TransportError{std::string(origin) + ": " + std::string(reason)};
    };
    const Result<CurlLibrary>& curl = CurlLibrary::shared();
    if (!curl)
        return refused(curl.error().description);
    const std::optional<ParsedURL> url = ParsedURL::parse(curl.value(), text);
    if (!url)
        return refused("not a URL");
    if (std::optional<std::string> reason = refusal(*url))
        return refused(*reason);
    // libcurl reports a bare origin's path as "/". Any other path, a query, a fragment or
    // credentials would be dropped by the rebuild below, so they are refused.
    const std::string path = url->part(CURLUPART_PATH).value_or("/");
    if (path != "/" || url->part(CURLUPART_QUERY) || url->part(CURLUPART_FRAGMENT) ||
        url->part(CURLUPART_USER) || url->part(CURLUPART_PASSWORD)) {
        return refused("give only the scheme, host and port (the paths are fixed)");
    }
    std::string normalised = *url->part(CURLUPART_SCHEME) + "://" + *url->part(CURLUPART_HOST);
    if (std::optional<std::string> port = url->part(CURLUPART_PORT))
        normalised += ":" + *port;
    return normalised;
}

} // namespace

// Listed in enum order, since baseURL() indexes the array by the provider's value.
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
        // An unset or empty variable keeps the default. A set one replaces it even when refused,
        // with the variable's name as origin.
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
    // Reached only for a value outside the enum.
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

AIResult<bool> parsesAsURL(std::string_view url)
{
    const Result<CurlLibrary>& curl = CurlLibrary::shared();
    if (!curl)
        return TransportError{curl.error().description};
    return ParsedURL::parse(curl.value(), url).has_value();
}

std::optional<std::string> urlRefusal(std::string_view url)
{
    const Result<CurlLibrary>& curl = CurlLibrary::shared();
    if (!curl)
        return curl.error().description;
    const std::optional<ParsedURL> parsed = ParsedURL::parse(curl.value(), url);
    if (!parsed)
        return "not a URL";
    return refusal(*parsed);
}

} // namespace brimla
