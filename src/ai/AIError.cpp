#include "ai/AIError.h"

namespace brimla {

AIError AIError::missingAPIKey(AIProvider provider)
{
    AIError error(Kind::missingAPIKey);
    error.m_provider = provider;
    return error;
}

AIError AIError::http(int status, std::string message)
{
    AIError error(Kind::http);
    error.m_status = status;
    error.m_message = std::move(message);
    return error;
}

std::string AIError::description() const
{
    switch (m_kind) {
    case Kind::missingAPIKey:
        return "No " + std::string(displayName(m_provider)) + " API key set";
    case Kind::http:
        return "HTTP " + std::to_string(m_status) + ": " + m_message;
    case Kind::emptyInput:
        return "Nothing to send";
    case Kind::refusal:
        return "Model declined the request";
    case Kind::truncated:
        return "Response was cut off — input too large";
    case Kind::noText:
        return "Empty response";
    case Kind::badResponse:
        return "Unexpected response";
    }
    return "Unexpected response";
}

std::string AIFailure::description() const
{
    if (const AIError* error = aiError())
        return error->description();
    return std::get<TransportError>(m_error).description;
}

} // namespace brimla
