#pragma once

#include "ai/AIError.h"
#include "base/Bytes.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace brimla {

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

struct HTTPRequest {
    std::string url;
    HTTPHeaders headers; // sent in this order
    std::string body;
    double timeout = 60.0; // seconds for the whole exchange
    // When it turns true, the exchange ends early with a transport error; may be null.
    const std::atomic<bool>* abort = nullptr;
};

struct HTTPResponse {
    int status = 0; // 0 when the answer was not HTTP
    Bytes body;
    bool operator==(const HTTPResponse&) const = default;
};

// Sends HTTP POST requests: the seam between the AI clients and the network. May be called from
// several threads at once.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;

    // Sends one POST and waits for the whole response. Any status is a response; the call fails
    // only below HTTP (address refused, connection, TLS, time limit, abort) with a TransportError.
    virtual AIResult<HTTPResponse> post(const HTTPRequest& request) = 0;
};

} // namespace brimla
