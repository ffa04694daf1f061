/*
 * Builds the set of flavours the converters read, either from a stored history record or from the
 * live pasteboard. Record byte fields may be read from the store here, on first use. Empty live
 * flavours count as absent, and PNG is preferred over TIFF.
 */
#include "history/ClipboardSnapshot.h"

#include "base/Text.h"
#include "history/ClipboardItem.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"

namespace brimla {

ClipboardSnapshot ClipboardSnapshot::fromItem(const ClipboardItem& item)
{
    ClipboardSnapshot snapshot;
    if (const Bytes* html = item.htmlData.get())
        snapshot.html =
            text::toValidUTF8(std::string_view(reinterpret_cast<const char*>(html->data()), html->size()));
    // value() copies the bytes, reading them from the store the first time; a failed read leaves
    // the flavour absent.
    snapshot.rtf = item.rtfData.value();
    snapshot.text = item.textContent;
    snapshot.imageData = item.imageData.value();
    return snapshot;
}

ClipboardSnapshot ClipboardSnapshot::live(const Pasteboard& pasteboard)
{
    ClipboardSnapshot snapshot;
    // Flavours listed but delivered empty (a failed or timed-out transfer) are absent, as at capture.
    snapshot.html = nonEmptyString(pasteboard, pasteboard_type::html);
    // Unlike the other byte flavours, the web archive is kept even when empty.
    snapshot.webArchive = pasteboard.data(pasteboard_type::webArchive);
    snapshot.rtf = nonEmptyData(pasteboard, pasteboard_type::rtf);
    snapshot.text = pasteboard.string(pasteboard_type::string);
    snapshot.imageData = nonEmptyData(pasteboard, pasteboard_type::png);
    // TIFF is read only when no non-empty PNG was found.
    if (!snapshot.imageData)
        snapshot.imageData = nonEmptyData(pasteboard, pasteboard_type::tiff);
    return snapshot;
}

} // namespace brimla
