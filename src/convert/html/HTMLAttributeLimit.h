#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// libxml2's HTML parser checks each attribute of a tag against all earlier ones, so one tag with a
// million attributes takes it minutes. This drops the attributes of a start tag past the first
// `maxPerTag`, reading tags the way that parser does. None when no tag has that many (the common
// case, which copies nothing).
std::optional<std::string> withAttributesCapped(std::string_view html, std::size_t maxPerTag);

} // namespace brimla
