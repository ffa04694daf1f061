/*
 * Builds AI errors and turns them, and transport failures, into the text that users and logs see.
 */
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

std::string boundedForLog(std::string_view description)
{
    if (description.size() <= maxLogBytes)
        return std::string(description);
    // description[end] is in range because the text is longer than maxLogBytes. A byte of the form
    // 10xxxxxx continues a sequence, so the cut moves back before its lead byte. A 3000-byte text
    // gives at most 2048 bytes, then "… (3000 bytes)".
    std::size_t end = maxLogBytes;
    // Back to the first byte of a UTF-8 sequence, so that no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(description[end]) & 0xC0) == 0x80)
        --end;
    return std::string(description.substr(0, end)) + "\u2026 (" + std::to_string(description.size()) +
           " bytes)";
}

std::string AIFailure::description() const
{
    if (const AIError* error = aiError())
        return error->description();
    // No AI error means the variant holds the transport error, so std::get cannot throw.
    return std::get<TransportError>(m_error).description;
}

} // namespace brimla
