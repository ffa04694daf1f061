#include "paste/ClipboardWriteBack.h"

#include "history/ClipboardItem.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"

namespace brimla {

Status writeToPasteboard(const ClipboardItem& item, Pasteboard& pasteboard)
{
    pasteboard.clearContents();
    if (item.contentType == ClipboardContentType::image) {
        if (const Bytes* image = item.imageData.get())
            return pasteboard.writeImage(*image);
        return Error{"the image could not be read from the history"};
    }
    // Every flavour is offered even when one fails; the first failure is the one reported.
    Status written = Status::success();
    const auto note = [&written](Status status) {
        if (written.ok() && !status.ok())
            written = std::move(status);
    };
    // Records made before empty flavours were taken as absent may hold them; an empty RTF on offer
    // makes applications that prefer RTF paste nothing.
    if (const Bytes* rtf = item.rtfData.get(); rtf && !rtf->empty())
        note(pasteboard.setData(*rtf, pasteboard_type::rtf));
    if (const Bytes* html = item.htmlData.get(); html && !html->empty())
        note(pasteboard.setData(*html, pasteboard_type::html));
    if (item.textContent)
        note(pasteboard.setString(*item.textContent, pasteboard_type::string));
    return written;
}

} // namespace brimla
