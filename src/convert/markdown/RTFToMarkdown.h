#pragma once

#include "base/Bytes.h"
#include "convert/rich/AttributedString.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// Rich text to Markdown: headings recognised by font size, bold, italic, monospaced and
// struck-through runs, links, bullet and numbered lists with nesting, and tables (through the table
// parser's finish step and the Markdown table renderer). Pure functions without state.
class RTFToMarkdown final {
public:
    // RTF of this many bytes or more is never parsed.
    static constexpr std::size_t tooLargeBytes = 2'000'001;

    // The RTF read into rich text; none when it is too large or cannot be read.
    static std::optional<rich::AttributedString> load(std::string_view data);
    static std::optional<rich::AttributedString> load(const Bytes& data);

    // True when the text has a list, a table, a heading, or inline formatting (bold, italic,
    // monospace, strike-through, link) on visible text; rich text without it is plain text.
    static bool hasStructure(const rich::AttributedString& text);

    // The Markdown, blocks separated by one blank line; empty when nothing visible remains.
    static std::string convert(const rich::AttributedString& text);
};

} // namespace brimla
