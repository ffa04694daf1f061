#include "convert/Converter.h"

#include "base/Text.h"
#include "convert/html/HTMLTree.h"
#include "convert/html/WebArchive.h"
#include "convert/markdown/HTMLToMarkdown.h"
#include "convert/markdown/RTFToMarkdown.h"
#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/TableParser.h"

#include <array>

namespace brimla {

std::string_view caseName(Conversion::Kind kind)
{
    switch (kind) {
    case Conversion::Kind::empty:
        return "empty";
    case Conversion::Kind::image:
        return "image";
    case Conversion::Kind::plainText:
        return "plainText";
    case Conversion::Kind::richText:
        return "richText";
    case Conversion::Kind::table:
        return "table";
    }
    return "empty";
}

namespace {

// Elements that make HTML worth converting rather than pasting its text.
constexpr std::array structuralElements{"table", "h1", "h2",   "h3",  "h4",         "h5",
                                        "h6",    "ul", "ol",   "a",   "strong",     "b",
                                        "em",    "i",  "code", "pre", "blockquote", "img"};

bool hasStructuralElement(const HTMLDocument& document)
{
    for (const char* name : structuralElements) {
        if (!document.root().firstDescendant(name).isNull())
            return true;
    }
    return false;
}

std::optional<HTMLDocument> htmlDocument(const ClipboardSnapshot& snapshot)
{
    std::optional<std::string> html = snapshot.html;
    if (!html && snapshot.webArchive)
        html = htmlFromWebArchive(*snapshot.webArchive);
    if (!html || html->size() >= Converter::tooLargeHTMLBytes || html->find('<') == std::string::npos)
        return std::nullopt;
    return HTMLDocument::parse(*html);
}

// Past the bound, text is not examined at all.
std::optional<std::string_view> examinedText(const ClipboardSnapshot& snapshot)
{
    if (snapshot.text && snapshot.text->size() <= Converter::maxTextBytes)
        return *snapshot.text;
    return std::nullopt;
}

bool isBlank(std::optional<std::string_view> text)
{
    return !text || text::trimSpacesAndNewlines(*text).empty();
}

// A table in the HTML comes before one found in the text.
std::optional<ParsedTable> findTable(const std::optional<HTMLDocument>& document,
                                     std::optional<std::string_view> text)
{
    std::optional<ParsedTable> table;
    if (document)
        table = TableParser::table(*document);
    if (!table && text)
        table = TableParser::parse(*text);
    return table;
}

// Only a table with a header row has a Markdown form.
std::optional<std::string> tableMarkdownOf(const std::optional<ParsedTable>& table)
{
    if (table && table->headers())
        return MarkdownTableRenderer::render(*table);
    return std::nullopt;
}

struct Markdown {
    std::string text;
    // When the Markdown came from RTF: the RTF's text without its formatting.
    std::optional<std::string> rtfPlainText;
};

// None unless the HTML has structure worth converting and converts to something.
std::optional<Markdown> markdownFromHTML(const std::optional<HTMLDocument>& document)
{
    if (!document || !hasStructuralElement(*document))
        return std::nullopt;
    std::string converted = HTMLToMarkdown::convert(*document);
    if (converted.empty())
        return std::nullopt;
    return Markdown{std::move(converted), std::nullopt};
}

// RTF with structure converts; without, the snapshot's text stands for it, or the RTF's own text
// where the snapshot has none. None when the RTF cannot be read.
std::optional<Markdown> markdownFromRTF(const Bytes& rtf, std::optional<std::string_view> text)
{
    const auto rich = RTFToMarkdown::load(rtf);
    if (!rich)
        return std::nullopt;
    std::string plainText = rich->string();
    if (RTFToMarkdown::hasStructure(*rich)) {
        std::string converted = RTFToMarkdown::convert(*rich);
        if (!converted.empty())
            return Markdown{std::move(converted), std::move(plainText)};
    }
    if (text && !text->empty())
        return Markdown{std::string(*text), std::nullopt};
    return Markdown{plainText, plainText};
}

// The sources in order of preference: structured HTML, a table, RTF, the text.
std::optional<Markdown> markdownOf(const ClipboardSnapshot& snapshot,
                                   const std::optional<HTMLDocument>& document,
                                   const std::optional<std::string>& tableMarkdown,
                                   std::optional<std::string_view> text)
{
    if (std::optional<Markdown> markdown = markdownFromHTML(document))
        return markdown;
    if (tableMarkdown)
        return Markdown{*tableMarkdown, std::nullopt};
    if (snapshot.rtf) {
        if (std::optional<Markdown> markdown = markdownFromRTF(*snapshot.rtf, text))
            return markdown;
    }
    if (text && !text->empty())
        return Markdown{std::string(*text), std::nullopt};
    return std::nullopt;
}

// A table when the Markdown is the table's; plain text when it is the content's own text.
Conversion::Kind kindOf(const std::optional<Markdown>& markdown,
                        const std::optional<std::string>& tableMarkdown, std::optional<std::string_view> text)
{
    if (!markdown)
        return Conversion::Kind::empty;
    if (tableMarkdown &&
        text::trimSpacesAndNewlines(markdown->text) == text::trimSpacesAndNewlines(*tableMarkdown))
        return Conversion::Kind::table;
    if ((text && markdown->text == *text) ||
        (markdown->rtfPlainText && markdown->text == *markdown->rtfPlainText))
        return Conversion::Kind::plainText;
    return Conversion::Kind::richText;
}

} // namespace

Conversion Converter::convert(const ClipboardSnapshot& snapshot)
{
    const std::optional<std::string_view> text = examinedText(snapshot);
    if (snapshot.imageData && isBlank(text))
        return Conversion{Conversion::Kind::image, std::nullopt, std::nullopt, std::nullopt};

    const std::optional<HTMLDocument> document = htmlDocument(snapshot);
    std::optional<ParsedTable> table = findTable(document, text);
    const std::optional<std::string> tableMarkdown = tableMarkdownOf(table);
    std::optional<Markdown> markdown = markdownOf(snapshot, document, tableMarkdown, text);

    Conversion conversion;
    conversion.kind = kindOf(markdown, tableMarkdown, text);
    if (markdown)
        conversion.markdown = std::move(markdown->text);
    if (table)
        conversion.json = JSONRenderer::render(*table);
    conversion.table = std::move(table);
    return conversion;
}

} // namespace brimla
