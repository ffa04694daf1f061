#pragma once

#include "base/Result.h"

namespace brimla {

struct ClipboardItem;
class Pasteboard;

// Puts a history record back on the clipboard with the flavours it was captured with: an image
// (nothing when its bytes do not decode), or the RTF, HTML and plain text it has. The clipboard
// is cleared first, so the change count moves; callers that put back an existing record set the
// monitor's suppressNextChange before calling. Fails with the first flavour that could not be
// written.
Status writeToPasteboard(const ClipboardItem& item, Pasteboard& pasteboard);

} // namespace brimla
