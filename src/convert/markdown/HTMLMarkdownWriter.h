#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimla {

// The output of the HTML to Markdown converter under construction: finished blocks and the
// paragraph being built, with white space collapsed as a browser does (runs of white space become
// one space, white space at the start of a paragraph is dropped).
class HTMLMarkdownWriter final {
public:
    // Text content: white space (any Unicode white space, line breaks included) is owed as one space
    // before the next visible character, or noted as leading space while the paragraph is empty.
    void text(std::string_view text);
    // Markup that keeps its surrounding spaces: `leading` owes a space before it (or notes leading
    // space in an empty paragraph), `trailing` owes one after it.
    void raw(std::string_view markup, bool leading, bool trailing);
    // Ends the paragraph, then adds the text trimmed of line breaks as a block unless it is empty.
    void block(std::string_view text);
    // Adds the paragraph, trimmed and protected by MarkdownWriter::escapeParagraphStart, as a block
    // unless it is empty; then starts an empty one with no space owed.
    void endParagraph();

    // A hard break (two spaces and LF) inside a paragraph; nothing at its start. No space is owed after.
    void lineBreak();
    // An image: a space before it unless the paragraph is empty, and a space owed after it.
    void image(std::string_view markup);
    // A space is owed, unless the paragraph is empty.
    void oweSpace();

    const std::vector<std::string>& blocks() const { return m_blocks; }
    const std::string& paragraph() const { return m_paragraph; }
    bool pendingSpace() const { return m_pendingSpace; }
    bool leadingSpace() const { return m_leadingSpace; }

private:
    void payOwedSpace();

    std::vector<std::string> m_blocks;
    std::string m_paragraph;
    bool m_pendingSpace = false;
    bool m_leadingSpace = false;
};

} // namespace brimla
