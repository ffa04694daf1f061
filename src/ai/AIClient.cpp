/*
 * Sends completion requests to one of three providers as JSON over an HTTP transport. The
 * transport is either its own curl transport, with endpoints from the environment, or one that is
 * passed in. The asynchronous complete runs the synchronous one on m_workers and delivers the
 * result through the given queue. The synchronous one checks the key and passes itself to the
 * provider's client. post builds the JSON request, hands it to the transport, and turns the HTTP
 * status and error body into an AIResult.
 */
#include "ai/AIClient.h"

#include "ai/AnthropicClient.h"
#include "ai/CurlHTTPTransport.h"
#include "ai/GeminiClient.h"
#include "ai/OpenAIClient.h"

#include <nlohmann/json.hpp>

namespace brimla {

// m_transport refers to the transport made just before it, so m_ownTransport has to be declared
// before m_transport.
AIClient::AIClient()
    : m_ownTransport(std::make_unique<CurlHTTPTransport>()), m_transport(*m_ownTransport),
      m_endpoints(AIEndpoints::fromEnvironment())
{
}

// The caller keeps ownership of the transport, which must outlive this client and its workers.
AIClient::AIClient(HTTPTransport& transport, AIEndpoints endpoints)
    : m_transport(transport), m_endpoints(std::move(endpoints))
{
}

AIClient::~AIClient()
{
    // Before the members go: requests in flight see stopping() and end.
    m_workers.shutdown();
}

// The request and key are moved into the job so they live as long as it does. The job captures
// this, which is why the destructor shuts the workers down first.
void AIClient::complete(AIRequest request, AIProvider provider, std::string apiKey, MainQueue& resultQueue,
                        Completion completion)
{
    m_workers.run<AIResult<std::string>>(
        resultQueue,
        [this, request = std::move(request), provider, apiKey = std::move(apiKey)] {
            return complete(request, provider, apiKey);
        },
        std::move(completion));
}

AIResult<std::string> AIClient::complete(const AIRequest& request, AIProvider provider,
                                         const std::string& apiKey) const
{
    // Not trimmed here: keys are trimmed when they are stored.
    if (apiKey.empty())
        return AIError::missingAPIKey(provider);
    switch (provider) {
    case AIProvider::anthropic:
        return AnthropicClient::complete(*this, request, apiKey);
    case AIProvider::openai:
        return OpenAIClient::complete(*this, request, apiKey);
    case AIProvider::gemini:
        return GeminiClient::complete(*this, request, apiKey);
    }
    // Reached only for a provider value outside the three cases above.
    return AIError::missingAPIKey(provider);
}

AIResult<Bytes> AIClient::post(AIProvider provider, std::string_view path, const HTTPHeaders& headers,
                               const nlohmann::json& body, double timeout) const
{
    const AIResult<std::string>& base = m_endpoints.baseURL(provider);
    if (!base)
        return base.error();
    // The path is appended as it stands, with no slash added. A base ending in "/v1" and the path
    // "/messages" give "/v1/messages".
    return post(base.value() + std::string(path), headers, body, timeout);
}

AIResult<Bytes> AIClient::post(const std::string& url, const HTTPHeaders& headers, const nlohmann::json& body,
                               double timeout) const
{
    HTTPRequest request;
    request.url = url;
    request.headers.emplace_back("Content-Type", "application/json");
    // The JSON content type comes first, and the caller's headers follow it.
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    try {
        request.body = body.dump();
    } catch (const nlohmann::json::exception& error) {
        // Text that is not UTF-8 cannot be sent; the serialiser's own words say where.
        return TransportError{error.what()};
    }
    request.timeout = timeout;
    // The transport watches the workers' stop flag, so shutdown can cut a request short.
    request.abort = &m_workers.stopping();

    AIResult<HTTPResponse> sent = m_transport.post(request);
    if (!sent)
        return sent.error();
    HTTPResponse response = std::move(sent).value();
    // A status of 0 means no HTTP status was received and is reported as a bad response.
    if (response.status == 0)
        return AIError::badResponse();
    if (response.status >= 200 && response.status <= 299)
        return std::move(response.body);
    // Any status outside 200 to 299 becomes an HTTP error, carrying the provider's own message
    // when the body has one.
    return AIError::http(response.status, errorMessage(response.body).value_or("request failed"));
}

std::optional<std::string> AIClient::errorMessage(const Bytes& body)
{
    // Parsing with exceptions off yields a discarded value on bad JSON. That value is not an
    // object, so it ends in nullopt. Only the shape {"error": {"message": "…"}} gives a message.
    const nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_object())
        return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string())
        return std::nullopt;
    return message->get<std::string>();
}

} // namespace brimla
