#include "convert/markdown/MarkdownToHTML.h"

#include "base/Text.h"
#include "convert/markdown/MarkdownDetail.h"

namespace brimla {

namespace {

// Ill-formed UTF-8 reads as U+FFFD, as everywhere in the project, so the HTML is always
// well-formed; well-formed text is not copied.
std::string_view wellFormed(std::string_view text, std::string& storage)
{
    if (text::isValidUTF8(text))
        return text;
    storage = text::toValidUTF8(text);
    return storage;
}

} // namespace

std::vector<std::string> MarkdownToHTML::blocks(const std::vector<std::string>& lines)
{
    std::vector<std::string> storage(lines.size());
    std::vector<std::string_view> views;
    views.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        views.push_back(wellFormed(lines[i], storage[i]));

    std::string html;
    std::vector<std::size_t> ends;
    markdown::appendBlocks(views, html, &ends);
    std::vector<std::string> result;
    result.reserve(ends.size());
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        result.emplace_back(html, begin, end - begin);
        begin = end + 1; // past the LF that joins blocks
    }
    return result;
}

std::string MarkdownToHTML::inlineHTML(std::string_view text)
{
    std::string storage;
    std::string html;
    markdown::appendInline(html, wellFormed(text, storage));
    return html;
}

std::string MarkdownToHTML::convert(std::string_view markdown)
{
    std::string storage;
    std::string_view text = wellFormed(markdown, storage);
    if (text.find('\r') != std::string_view::npos) {
        std::string unified;
        unified.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r')
                unified += text[i];
            else if (i + 1 >= text.size() || text[i + 1] != '\n')
                unified += '\n';
        }
        storage = std::move(unified);
        text = storage;
    }

    // Every piece between LFs is a line, empty ones included: they are blank lines, and inside
    // fenced code they are kept.
    std::vector<std::string_view> lines;
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find('\n', begin);
        lines.push_back(
            text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    std::string html;
    html.reserve(text.size() + text.size() / 4);
    markdown::appendBlocks(lines, html);
    return html;
}

} // namespace brimla
