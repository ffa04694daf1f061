#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimla {

// Markdown output helpers shared by the rich-text and HTML converters.
class MarkdownWriter final {
public:
    // One paragraph's Markdown, protected from being read back as a numbered item (a backslash before
    // the first "." or ")"), or as a heading, bullet or quote (a backslash in front). Anything else is
    // returned unchanged.
    static std::string escapeParagraphStart(std::string_view line);
    // The parts with the separator between them: blocks with a blank line, lines with LF.
    static std::string join(const std::vector<std::string>& parts, std::string_view separator);
};

} // namespace brimla
