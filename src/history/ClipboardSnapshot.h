#pragma once

#include "base/Bytes.h"

#include <optional>
#include <string>

namespace brimla {

struct ClipboardItem;
class Pasteboard;

// The flavours of one clipboard content, in the form the converters work on: from a history
// record, or from what is on the clipboard now.
struct ClipboardSnapshot {
    std::optional<std::string> html{};
    std::optional<Bytes> webArchive{}; // only in a live snapshot
    std::optional<Bytes> rtf{};
    std::optional<std::string> text{};
    std::optional<Bytes> imageData{}; // PNG, else TIFF

    // A record's flavours; HTML that is not valid UTF-8 has U+FFFD in place of the bad bytes.
    static ClipboardSnapshot fromItem(const ClipboardItem& item);
    // What is on the clipboard now, uncapped and without the exclusion tests of capture.
    static ClipboardSnapshot live(const Pasteboard& pasteboard);
};

} // namespace brimla
