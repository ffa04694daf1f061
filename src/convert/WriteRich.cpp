/*
 * Turns Markdown into three clipboard flavours and writes them. richHTMLDocument wraps the
 * converted fragment in a fixed UTF-8 document. richTextFromMarkdown parses that document back and
 * derives the attributed string, its RTF and its plain string. writeRich then puts all three on
 * the pasteboard, or leaves it with none of them.
 */
#include "convert/WriteRich.h"

#include "base/Bytes.h"
#include "convert/html/HTMLTree.h"
#include "convert/markdown/MarkdownToHTML.h"
#include "convert/rich/HTMLImporter.h"
#include "convert/rich/RTFWriter.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"

namespace brimla {

std::string richHTMLDocument(std::string_view markdown)
{
    const std::string fragment = MarkdownToHTML::convert(markdown);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n" + fragment +
           "\n</body></html>";
}

std::optional<RichText> richTextFromMarkdown(std::string_view markdown)
{
    RichText rich;
    rich.html = richHTMLDocument(markdown);
    // The parse reads rich.html itself, so the HTML later put on the pasteboard is exactly the
    // text that the RTF and plain text were made from.
    const HTMLDocument document = HTMLDocument::parse(rich.html);
    // The document always has elements; a tree without any means the parser could not read it.
    if (document.root().childElements().empty())
        return std::nullopt;
    const rich::AttributedString text = rich::importHTML(document);
    rich.rtf = rich::writeRTF(text);
    rich.plainText = text.string();
    return rich;
}

bool writeRich(std::string_view markdown, Pasteboard& pasteboard)
{
    const std::optional<RichText> rich = richTextFromMarkdown(markdown);
    if (!rich)
        return false;
    pasteboard.clearContents();
    // The && chain stops at the first refused flavour, so no later flavour is attempted after a
    // refusal.
    if (pasteboard.setData(bytesFromString(rich->rtf), pasteboard_type::rtf).ok() &&
        pasteboard.setData(bytesFromString(rich->html), pasteboard_type::html).ok() &&
        pasteboard.setString(rich->plainText, pasteboard_type::string).ok())
        return true;
    // Clearing again removes any flavour already written before the refusal.
    pasteboard.clearContents();
    return false;
}

} // namespace brimla
