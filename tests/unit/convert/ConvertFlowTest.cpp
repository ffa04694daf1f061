// The texts shown around a conversion, from conversions of real snapshots.

#include "convert/ConvertFlow.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

// headerTable has one header row over one data row, summarised 1 × 2. bareTable has two td rows
// and no header, summarised 2 × 2 with "no header".
const char* const headerTable = "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>";
const char* const bareTable = "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>";

// Builds a snapshot from HTML, with plain text beside it when one is given.
Conversion convertHTML(const std::string& html, std::optional<std::string> text = std::nullopt)
{
    return Converter::convert({.html = html, .text = std::move(text)});
}

TEST(ConvertFlow, TargetDetailDescribesKindAndAttachedTable)
{
    // Without a conversion, the boolean alone chooses between an ellipsis and "empty".
    EXPECT_EQ(ConvertFlow::targetDetail(std::nullopt, true), "…");
    EXPECT_EQ(ConvertFlow::targetDetail(std::nullopt, false), "empty");

    struct Case {
        const char* name;
        Conversion conversion;
        std::string detail;
    };
    const Case cases[] = {
        {"empty", Converter::convert({}), "empty"},
        {"image", Converter::convert({.imageData = Bytes{1}}),
         "Image — ⌥M transcribes it, ⌥J extracts a table"},
        {"plain text", Converter::convert({.text = "hello"}), "plain text"},
        {"rich text", convertHTML("<p><b>hello</b></p>"), "rich text"},
        {"table", convertHTML(headerTable), "table 1 × 2"},
        // A heading beside a header table is rich text, and the table does have its header.
        {"rich text with header table", convertHTML(std::string("<h1>T</h1>") + headerTable),
         "rich text · table 1 × 2"},
        {"rich text with headerless table", convertHTML(std::string("<h1>T</h1>") + bareTable),
         "rich text · table 2 × 2, no header"},
        {"plain text with headerless table", Converter::convert({.text = "1\t2\n3\t4"}),
         "plain text · table 2 × 2, no header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertFlow::targetDetail(c.conversion, true), c.detail);
    }
}

TEST(ConvertFlow, HUDTextsFollowKindAndFormat)
{
    const Conversion table = convertHTML(headerTable);
    const Conversion rich = convertHTML("<p><b>hello</b></p>");
    const Conversion plain = Converter::convert({.text = "hello"});
    const Conversion headerless = Converter::convert({.text = "1\t2\n3\t4"});

    // The table summary appears only for a table with a header. Other rich or headerless content
    // shows "formatted", even a headerless table attached to plain text.
    EXPECT_EQ(ConvertFlow::richHUD(table), "Rich text · table 1 × 2");
    EXPECT_EQ(ConvertFlow::richHUD(rich), "Rich text · formatted");
    EXPECT_EQ(ConvertFlow::richHUD(headerless), "Rich text · formatted");

    using Format = ConvertFlow::Format;
    EXPECT_EQ(ConvertFlow::successHUD(table, Format::markdown), "Markdown · table 1 × 2");
    EXPECT_EQ(ConvertFlow::successHUD(rich, Format::markdown), "Markdown · rich text");
    EXPECT_EQ(ConvertFlow::successHUD(plain, Format::markdown), "Markdown · plain text");
    // JSON shows the bare summary. Plain text with no table leaves nothing after the separator.
    EXPECT_EQ(ConvertFlow::successHUD(headerless, Format::json), "JSON · 2 × 2");
    EXPECT_EQ(ConvertFlow::successHUD(plain, Format::json), "JSON · ");
}

TEST(ConvertFlow, RenderGivesOutputAndAIStatus)
{
    // A table from AI puts "AI →" before the status. Markdown pads each column to its widest cell
    // counted in characters: Åse is three characters, so it is padded to the width of Name,
    // although its Å takes two bytes.
    const ParsedTable table({{"Name", "Age"}}, {{"Åse", "40"}}, ParsedTable::Source::ai);
    const auto json = ConvertFlow::render(table, ConvertFlow::Format::json);
    EXPECT_EQ(json.output, "[\n  {\"Name\": \"Åse\", \"Age\": \"40\"}\n]");
    EXPECT_EQ(json.status, "AI → JSON · 1 × 2");
    const auto markdown = ConvertFlow::render(table, ConvertFlow::Format::markdown);
    EXPECT_EQ(markdown.output, "| Name | Age |\n| ---- | --- |\n| Åse  | 40  |\n");
    EXPECT_EQ(markdown.status, "AI → Markdown · table 1 × 2");
}

} // namespace
} // namespace brimla
