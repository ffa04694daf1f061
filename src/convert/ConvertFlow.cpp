/*
 * Makes the short texts the picker and the HUD show around a conversion, and renders tables from
 * AI structuring. All methods are static and keep no state. Each maps a Conversion, or a
 * ParsedTable with a chosen Format, to display text, using ParsedTable::summary for the table
 * details.
 */
#include "convert/ConvertFlow.h"

#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"

namespace brimla {

ClipboardSnapshot ConvertFlow::snapshot(const Pasteboard& pasteboard)
{
    return ClipboardSnapshot::live(pasteboard);
}

std::string ConvertFlow::targetDetail(const std::optional<Conversion>& conversion, bool running)
{
    // With no conversion yet, it shows an ellipsis while one runs and "empty" once it has stopped
    // without one.
    if (!conversion)
        return running ? "\u2026" : "empty";
    switch (conversion->kind) {
    case Conversion::Kind::empty:
        return "empty";
    case Conversion::Kind::image:
        return "Image — ⌥M transcribes it, ⌥J extracts a table";
    case Conversion::Kind::plainText:
    case Conversion::Kind::richText: {
        std::string detail = conversion->kind == Conversion::Kind::plainText ? "plain text" : "rich text";
        if (const auto& table = conversion->table) {
            detail += " · table " + table->summary();
            // HTML with a heading and a header table is rich text too; only say "no header" when true.
            if (!table->headers())
                detail += ", no header";
        }
        return detail;
    }
    case Conversion::Kind::table:
        return "table " + (conversion->table ? conversion->table->summary() : std::string());
    }
    // Reached only for a kind value outside the enumerators.
    return "empty";
}

std::string ConvertFlow::richHUD(const Conversion& conversion)
{
    if (conversion.kind == Conversion::Kind::table && conversion.table)
        return "Rich text · table " + conversion.table->summary();
    return "Rich text · formatted";
}

std::string ConvertFlow::successHUD(const Conversion& conversion, Format format)
{
    // JSON output describes the table whatever the kind is. Without a table, the text ends after
    // the separator.
    if (format == Format::json)
        return "JSON · " + (conversion.table ? conversion.table->summary() : std::string());
    switch (conversion.kind) {
    case Conversion::Kind::richText:
        return "Markdown · rich text";
    case Conversion::Kind::table:
        return "Markdown · table " + (conversion.table ? conversion.table->summary() : std::string());
    default:
        return "Markdown · plain text";
    }
}

ConvertFlow::Rendered ConvertFlow::render(const ParsedTable& table, Format format)
{
    // The status names the target format and the table's summary, after "AI →".
    if (format == Format::json)
        return {JSONRenderer::render(table), "AI → JSON · " + table.summary()};
    return {MarkdownTableRenderer::render(table), "AI → Markdown · table " + table.summary()};
}

} // namespace brimla
