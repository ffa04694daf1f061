#pragma once

#include "base/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace brimla::base64 {

// Standard alphabet with padding.
std::string encode(const Bytes& bytes);
// Accepts the standard alphabet with or without padding; none for anything else.
std::optional<Bytes> decode(std::string_view text);

} // namespace brimla::base64
