#pragma once

#include "base/Bytes.h"

#include <optional>
#include <string>

namespace brimla {

// The HTML of a web archive's main resource (a property list, binary or XML: "WebMainResource" →
// "WebResourceData"), decoded from its "WebResourceTextEncodingName" (an IANA character set; UTF-8
// when it is missing or unknown, ISO Latin-1 when the bytes are not valid in that set) and
// returned as UTF-8. None when the archive cannot be read or lacks those entries.
std::optional<std::string> htmlFromWebArchive(const Bytes& archive);

} // namespace brimla
