#pragma once

#include "base/Clock.h"
#include "base/UUID.h"
#include "history/ClipboardContentType.h"
#include "history/ExternalBytes.h"

#include <optional>
#include <string>

namespace brimla {

// One entry of the clipboard history. Two items are the same record when their ids are equal,
// whatever their contents.
struct ClipboardItem {
    UUID id;
    ClipboardContentType contentType = ClipboardContentType::text;
    std::optional<std::string> textContent;
    ExternalBytes imageData; // exactly as taken from the pasteboard (PNG, else TIFF)
    ExternalBytes rtfData;
    ExternalBytes htmlData; // UTF-8
    std::optional<std::string> sourceAppName;
    SystemTime createdAt;

    // The one-line title of lists: "Image", or the text with its white space collapsed, cut to
    // 80 characters followed by "…".
    std::string displayTitle() const;
    // A text that is one http or https address (blanks around it allowed).
    bool isURL() const;
    // createdAt relative to `now`, abbreviated ("5 min. ago").
    std::string relativeDate(SystemTime now) const;

    friend bool operator==(const ClipboardItem& a, const ClipboardItem& b) { return a.id == b.id; }
};

} // namespace brimla
