#pragma once

#include <string>

namespace brimla {

class HTMLDocument;

// HTML to Markdown: headings, paragraphs, line breaks, rules, code blocks, block quotes, nested
// lists, tables (through the table parser and the Markdown table renderer), links, images, bold,
// italic, strike-through and inline code, with white space collapsed as a browser does. Pure.
class HTMLToMarkdown final {
public:
    // The Markdown of the document's first "body" (or of the whole document when it has none),
    // blocks separated by one blank line; empty when nothing visible remains.
    static std::string convert(const HTMLDocument& document);
};

} // namespace brimla
