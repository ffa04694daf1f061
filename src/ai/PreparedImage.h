#pragma once

#include <string>

namespace brimla {

// An image ready for a request: encoded, shrunk when needed, in base64.
struct PreparedImage {
    std::string base64;    // standard alphabet, no line breaks
    std::string mediaType; // "image/png" or "image/jpeg"
    bool operator==(const PreparedImage&) const = default;
};

} // namespace brimla
