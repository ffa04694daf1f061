#pragma once

#include "ai/AIEndpoints.h"
#include "ai/AIError.h"
#include "ai/AIProvider.h"
#include "ai/AIRequest.h"
#include "ai/HTTPTransport.h"
#include "base/BackgroundWorkers.h"
#include "base/Bytes.h"

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

class MainQueue;

// The one way to ask a model: refuses a request without a key, hands it to the chosen
// provider's client, and sends the providers' JSON POSTs. Each call is independent: no retries,
// no queue, no cache. Never logs; the API key goes only into the request's header.
class AIClient final {
public:
    using Completion = std::function<void(AIResult<std::string>)>;

    // The providers' services over libcurl, each base URL replaceable by its environment variable.
    AIClient();
    // Another transport or other base URLs; the transport must outlive the client.
    AIClient(HTTPTransport& transport, AIEndpoints endpoints);
    // Ends the requests in flight; their completions are not called.
    ~AIClient();
    AIClient(const AIClient&) = delete;
    AIClient& operator=(const AIClient&) = delete;

    // Sends the request on a worker thread; `completion` runs on `resultQueue` with the model's
    // answer text or the failure. Any number of requests may be in flight.
    void complete(AIRequest request, AIProvider provider, std::string apiKey, MainQueue& resultQueue,
                  Completion completion);
    // The same on the calling thread, which waits for the answer: for the command-line tool and
    // for work that already runs on a worker thread. Safe from several threads at once.
    AIResult<std::string> complete(const AIRequest& request, AIProvider provider,
                                   const std::string& apiKey) const;

    // One JSON POST with the request's time limit: the body of a 2xx answer, an AIError::http
    // for any other status, or the transport's failure. Used by the provider clients.
    AIResult<Bytes> post(const std::string& url, const HTTPHeaders& headers, const nlohmann::json& body,
                         double timeout) const;
    // The same to a path under the provider's base URL.
    AIResult<Bytes> post(AIProvider provider, std::string_view path, const HTTPHeaders& headers,
                         const nlohmann::json& body, double timeout) const;
    // The provider's error text: the string at "error"."message" of a JSON body, else none.
    static std::optional<std::string> errorMessage(const Bytes& body);

    const AIEndpoints& endpoints() const { return m_endpoints; }
    // The client's worker threads, for other AI work that ends with a request (structuring).
    BackgroundWorkers& workers() { return m_workers; }

private:
    std::unique_ptr<HTTPTransport> m_ownTransport;
    HTTPTransport& m_transport;
    AIEndpoints m_endpoints;
    BackgroundWorkers m_workers;
};

} // namespace brimla
