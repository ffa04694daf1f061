#pragma once

// Shared by the AI unit and HTTP tests: readable failure output, a transport that records what
// would have been sent, and an exact comparison of JSON bodies.

#include "ai/AIError.h"
#include "ai/HTTPTransport.h"

#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace brimla {

inline void PrintTo(const AIError& error, std::ostream* out)
{
    *out << "AIError(" << error.description() << ")";
}

inline void PrintTo(const AIFailure& failure, std::ostream* out)
{
    *out << (failure.aiError() ? "AIError(" : "TransportError(") << failure.description() << ")";
}

template <typename T> void PrintTo(const AIResult<T>& result, std::ostream* out)
{
    if (result)
        *out << "value " << testing::PrintToString(result.value());
    else
        PrintTo(result.error(), out);
}

namespace test {

// Canonical JSON text (sorted members, numbers as parsed): equal only when the documents are
// equal member for member, and an integer never equals a float.
inline std::string canonicalJSON(const std::string& text)
{
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? "not JSON: " + text : parsed.dump();
}

// Answers every request with one reply and keeps the requests.
class RecordingHTTPTransport final : public HTTPTransport {
public:
    explicit RecordingHTTPTransport(AIResult<HTTPResponse> reply = HTTPResponse{200, {}})
        : m_reply(std::move(reply))
    {
    }

    AIResult<HTTPResponse> post(const HTTPRequest& request) override
    {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        return m_reply;
    }

    void setReply(AIResult<HTTPResponse> reply)
    {
        const std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }

    std::vector<HTTPRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    AIResult<HTTPResponse> m_reply;
    std::vector<HTTPRequest> m_requests;
};

inline HTTPResponse jsonResponse(int status, const std::string& body)
{
    return HTTPResponse{status, Bytes(body.begin(), body.end())};
}

} // namespace test
} // namespace brimla
