#include "paste/ClipboardWriteBack.h"

#include "history/ClipboardItem.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"

namespace brimla {

void writeToPasteboard(const ClipboardItem& item, Pasteboard& pasteboard)
{
    pasteboard.clearContents();
    if (item.contentType == ClipboardContentType::image) {
        if (const Bytes* image = item.imageData.get())
            pasteboard.writeImage(*image);
        return;
    }
    // Records made before empty flavours were taken as absent may hold them; an empty RTF on offer
    // makes applications that prefer RTF paste nothing.
    if (const Bytes* rtf = item.rtfData.get(); rtf && !rtf->empty())
        pasteboard.setData(*rtf, pasteboard_type::rtf);
    if (const Bytes* html = item.htmlData.get(); html && !html->empty())
        pasteboard.setData(*html, pasteboard_type::html);
    if (item.textContent)
        pasteboard.setString(*item.textContent, pasteboard_type::string);
}

} // namespace brimla
