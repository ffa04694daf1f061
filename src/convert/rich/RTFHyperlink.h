#pragma once

// The target of a HYPERLINK field instruction, as Word, LibreOffice and the Cocoa text system
// write it: HYPERLINK "url", HYPERLINK \l "anchor", HYPERLINK "url" \l "anchor" \o "tip".

#include <optional>
#include <string>
#include <string_view>

namespace brimla::rich {

// The link target ("url", "#anchor" or "url#anchor"); none for any other field or no target.
std::optional<std::string> hyperlinkTarget(std::string_view instruction);

} // namespace brimla::rich
