#pragma once

// Markdown of a small, fixed dialect to an HTML fragment: ATX headings, horizontal rules, pipe
// tables, block quotes, fenced code, nested bullet and numbered lists, paragraphs with hard line
// breaks; inline code, emphasis, strike-through, links, images, autolinks, bare URLs, "<br>" tags
// and backslash escapes. Anything else is written out as escaped text: no HTML of the input passes
// through. The converter never fails and keeps no state between calls; it runs in time linear in
// the text (up to a logarithmic factor for lookups), whatever the text.

#include <string>
#include <string_view>
#include <vector>

namespace brimla {

class MarkdownToHTML final {
public:
    // The block pass: lines (without line breaks) in, HTML blocks out, in order.
    static std::vector<std::string> blocks(const std::vector<std::string>& lines);
    // The inline pass over one line of text.
    static std::string inlineHTML(std::string_view text);
    // The whole text: CR LF and CR become LF, the text is split at LF, and the blocks are joined
    // with LF.
    static std::string convert(std::string_view markdown);
};

} // namespace brimla
