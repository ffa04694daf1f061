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
    if (const Bytes* rtf = item.rtfData.get())
        pasteboard.setData(*rtf, pasteboard_type::rtf);
    if (const Bytes* html = item.htmlData.get())
        pasteboard.setData(*html, pasteboard_type::html);
    if (item.textContent)
        pasteboard.setString(*item.textContent, pasteboard_type::string);
}

} // namespace brimla
