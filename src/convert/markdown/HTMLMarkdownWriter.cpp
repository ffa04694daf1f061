/*
 * Builds Markdown blocks from HTML content while collapsing white space. Text and markup go into
 * m_paragraph, and white space is only recorded in two flags until something visible follows.
 * m_leadingSpace notes white space seen while the paragraph was empty. m_pendingSpace marks one
 * owed space, which payOwedSpace writes just before the next visible text or markup. endParagraph
 * moves the trimmed paragraph into m_blocks and clears both flags.
 */
#include "convert/markdown/HTMLMarkdownWriter.h"

#include "base/Text.h"
#include "convert/markdown/MarkdownWriter.h"

namespace brimla {

namespace {

// Unicode's White_Space property: exactly the "spaces and newlines" class.
bool isWhiteSpace(char32_t c)
{
    return text::isSpaceOrNewline(c);
}

} // namespace

void HTMLMarkdownWriter::text(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const auto byte = static_cast<unsigned char>(text[offset]);
        bool white;
        if (byte < 0x80) {
            // ASCII white space is space plus tab through carriage return. Any other byte begins a
            // multi-byte sequence, and the loop relies on decodeUTF8 moving offset past it.
            white = byte == ' ' || (byte >= '\t' && byte <= '\r');
            ++offset;
        } else {
            white = isWhiteSpace(text::decodeUTF8(text, offset));
        }
        if (white) {
            if (m_paragraph.empty())
                m_leadingSpace = true;
            else
                m_pendingSpace = true;
            continue;
        }
        payOwedSpace();
        // Each visible character is copied as its original bytes, so "a  \n b" becomes "a b".
        m_paragraph.append(text.substr(start, offset - start));
    }
}

void HTMLMarkdownWriter::raw(std::string_view markup, bool leading, bool trailing)
{
    if (leading) {
        if (m_paragraph.empty())
            m_leadingSpace = true;
        else
            m_pendingSpace = true;
    }
    payOwedSpace();
    m_paragraph += markup;
    if (trailing)
        m_pendingSpace = true;
}

void HTMLMarkdownWriter::block(std::string_view text)
{
    endParagraph();
    const std::string_view trimmed = text::trimLineBreaks(text);
    if (!trimmed.empty())
        m_blocks.emplace_back(trimmed);
}

void HTMLMarkdownWriter::endParagraph()
{
    const std::string_view trimmed = text::trimSpacesAndNewlines(m_paragraph);
    if (!trimmed.empty())
        m_blocks.push_back(MarkdownWriter::escapeParagraphStart(trimmed));
    m_paragraph.clear();
    m_pendingSpace = false;
    m_leadingSpace = false;
}

void HTMLMarkdownWriter::lineBreak()
{
    if (!m_paragraph.empty())
        m_paragraph += "  \n";
    m_pendingSpace = false;
}

void HTMLMarkdownWriter::image(std::string_view markup)
{
    if (!m_paragraph.empty() || m_pendingSpace)
        m_paragraph += ' ';
    m_paragraph += markup;
    m_pendingSpace = true;
}

void HTMLMarkdownWriter::oweSpace()
{
    if (!m_paragraph.empty())
        m_pendingSpace = true;
}

void HTMLMarkdownWriter::payOwedSpace()
{
    if (m_pendingSpace) {
        m_paragraph += ' ';
        m_pendingSpace = false;
    }
}

} // namespace brimla
