#include "convert/Converter.h"

#include "base/Text.h"
#include "convert/markdown/HTMLToMarkdown.h"
#include "convert/html/HtmlTree.h"
#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/markdown/RTFToMarkdown.h"
#include "convert/table/TableParser.h"
#include "convert/html/WebArchive.h"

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

bool hasStructuralElement(const HtmlDocument& document)
{
    for (const char* name : structuralElements) {
        if (!document.root().firstDescendant(name).isNull())
            return true;
    }
    return false;
}

std::optional<HtmlDocument> htmlDocument(const ClipboardSnapshot& snapshot)
{
    std::optional<std::string> html = snapshot.html;
    if (!html && snapshot.webArchive)
        html = htmlFromWebArchive(*snapshot.webArchive);
    if (!html || html->size() >= Converter::tooLargeHtmlBytes || html->find('<') == std::string::npos)
        return std::nullopt;
    return HtmlDocument::parse(*html);
}

} // namespace

Conversion Converter::convert(const ClipboardSnapshot& snapshot)
{
    std::optional<std::string_view> text;
    if (snapshot.text && snapshot.text->size() <= maxTextBytes)
        text = *snapshot.text;
    const bool textEmpty = !text || text::trimSpacesAndNewlines(*text).empty();

    if (snapshot.imageData && textEmpty)
        return Conversion{Conversion::Kind::image, std::nullopt, std::nullopt, std::nullopt};

    const std::optional<HtmlDocument> document = htmlDocument(snapshot);

    std::optional<ParsedTable> table;
    if (document)
        table = TableParser::table(*document);
    if (!table && text)
        table = TableParser::parse(*text);

    std::optional<std::string> tableMarkdown;
    if (table && table->headers())
        tableMarkdown = MarkdownTableRenderer::render(*table);

    std::optional<std::string> markdown;
    bool fromRtf = false;
    std::optional<std::string> rtfPlain;
    if (document && hasStructuralElement(*document)) {
        std::string converted = HTMLToMarkdown::convert(*document);
        if (!converted.empty())
            markdown = std::move(converted);
    }
    if (!markdown && tableMarkdown)
        markdown = tableMarkdown;
    if (!markdown && snapshot.rtf) {
        if (const auto rich = RTFToMarkdown::load(*snapshot.rtf)) {
            rtfPlain = rich->string();
            if (RTFToMarkdown::hasStructure(*rich)) {
                std::string converted = RTFToMarkdown::convert(*rich);
                if (!converted.empty()) {
                    markdown = std::move(converted);
                    fromRtf = true;
                }
            }
            if (!markdown) {
                if (text && !text->empty()) {
                    markdown = std::string(*text);
                } else {
                    markdown = *rtfPlain;
                    fromRtf = true;
                }
            }
        }
    }
    if (!markdown && text && !text->empty())
        markdown = std::string(*text);

    Conversion conversion;
    if (!markdown)
        conversion.kind = Conversion::Kind::empty;
    else if (tableMarkdown &&
             text::trimSpacesAndNewlines(*markdown) == text::trimSpacesAndNewlines(*tableMarkdown))
        conversion.kind = Conversion::Kind::table;
    else if (text && *markdown == *text)
        conversion.kind = Conversion::Kind::plainText;
    else if (fromRtf && rtfPlain && *markdown == *rtfPlain)
        conversion.kind = Conversion::Kind::plainText;
    else
        conversion.kind = Conversion::Kind::richText;

    conversion.markdown = std::move(markdown);
    if (table)
        conversion.json = JSONRenderer::render(*table);
    conversion.table = std::move(table);
    return conversion;
}

} // namespace brimla
