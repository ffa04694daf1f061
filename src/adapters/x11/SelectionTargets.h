#pragma once

// How the X11 selection's targets map to pasteboard types. Internal to the X11 adapters.

#include "base/Bytes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::selection_targets {

// X11 protocol targets and text aliases are spelled in capitals, MIME types never are.
bool isProtocolTarget(std::string_view target);
// Every target that holds the selection's plain text, in any encoding.
bool isPlainTextTarget(std::string_view target);

// The pasteboard types (platform/PasteboardTypes.h) a list of targets offers, each once.
std::vector<std::string> pasteboardTypes(const std::vector<std::string>& targets);
// The target the plain text is read from, the best encoding first; none when no text is offered.
std::optional<std::string> textTarget(const std::vector<std::string>& targets);
// The targets a pasteboard type is read from, in the order they are tried.
std::vector<std::string> sourceTargets(std::string_view type);
// Text in a text target's bytes as UTF-8: STRING is Latin-1; the others are UTF-8 or, from some
// browsers, UTF-16 with a byte-order mark. Invalid sequences become U+FFFD and trailing NULs go.
std::string decodeText(std::string_view target, const Bytes& bytes);

// What a read of the typed flavours asks the owner for: markers of confidential content first, and
// nothing else when the content is concealed; then text, rich text, HTML, web archive and images.
std::vector<std::string> typedFlavourTargets(const std::vector<std::string>& offered);
// Whether what was just read means the rest must not be read: confidential content.
bool endsTypedRead(const std::string& target, const Bytes& bytes);

// The name a target has among the selection's items, as the toolkit names them: the text aliases
// (UTF8_STRING, STRING, TEXT) are "text/plain"; none for targets that only describe the selection
// (TARGETS, TIMESTAMP, LENGTH, PIXMAP, ...). COMPOUND_TEXT is content.
std::optional<std::string> itemTypeName(std::string_view target);
// The targets an item type's bytes come from, best first.
std::vector<std::string> itemTypeSources(std::string_view itemType);

} // namespace brimla::selection_targets
