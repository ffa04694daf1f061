#pragma once

// Markdown as rich text on the clipboard: the one way every feature turns Markdown into something
// that pastes formatted. The Markdown becomes an HTML fragment (MarkdownToHTML), the fragment a
// fixed HTML document, the document rich text (the HTML importer), and the rich text RTF.

#include <optional>
#include <string>
#include <string_view>

namespace brimla {

class Pasteboard;

// The flavours written for one Markdown text.
struct RichText {
    std::string rtf;
    std::string html;      // the whole HTML document
    std::string plainText; // the rich text's string, list markers included
};

// The HTML document for Markdown text: the converted fragment inside a fixed document.
std::string richHTMLDocument(std::string_view markdown);

// The three flavours; none when the HTML document could not be read back (only input past
// libxml2's size limit gives none).
std::optional<RichText> richTextFromMarkdown(std::string_view markdown);

// Clears the pasteboard and writes the RTF, the HTML document and the plain text, in that order.
// False when the rich text could not be made, with the pasteboard untouched; false also when the
// pasteboard refuses a flavour, which leaves it empty rather than half written.
bool writeRich(std::string_view markdown, Pasteboard& pasteboard);

} // namespace brimla
