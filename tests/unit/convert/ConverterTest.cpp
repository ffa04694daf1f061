// What a clipboard content can be pasted as: Converter::convert over snapshots, from real copies and
// from the edge cases that decide the kind.

#include "convert/Converter.h"

#include "support/Files.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace brimla {
namespace {

std::string readData(const std::string& path)
{
    return test::readDataFile(path);
}

// Expected Markdown for the Chromium copy: a heading, a paragraph, a five-column table padded per
// column with a <br> inside one cell, and then the footnote. It has no trailing newline.
const std::string chromiumMarkdown =
    "# Største byer i Norge\n"
    "\n"
    "Tabellen viser de fem største tettstedene etter folketall per 1. januar 2023.\n"
    "\n"
    "| Rang | Tettsted              | Fylke     | Folketall | Areal (km²) |\n"
    "| ---- | --------------------- | --------- | --------- | ----------- |\n"
    "| 1    | Oslo                  | Oslo      | 1 064 235 | 297,51      |\n"
    "| 2    | Bergen[1]             | Vestland  | 267 117   | 94,21       |\n"
    "| 3    | Trondheim             | Trøndelag | 191 771   | 62,13       |\n"
    "| 4    | Stavanger/<br>Sandnes | Rogaland  | 237 967   | 82,77       |\n"
    "| 5    | Drammen               | Buskerud  | 121 084   | 68,93       |\n"
    "\n"
    "[1] Inkluderer Åsane og Fana.";

// The page copy becomes rich text whose Markdown includes the table. The same table is also
// attached with headers, a 5 × 5 summary and JSON keyed by the header row.
TEST(Converter, ChromiumPageCopyIsRichTextWithItsHeaderTableAttached)
{
    ClipboardSnapshot snapshot;
    snapshot.html = readData("tables/chromium-cities.html");
    snapshot.text = readData("tables/chromium-cities.txt");
    const Conversion conversion = Converter::convert(snapshot);
    EXPECT_EQ(conversion.kind, Conversion::Kind::richText);
    EXPECT_EQ(conversion.markdown, chromiumMarkdown);
    ASSERT_TRUE(conversion.table);
    EXPECT_TRUE(conversion.table->headers());
    EXPECT_EQ(conversion.table->summary(), "5 × 5");
    ASSERT_TRUE(conversion.json);
    EXPECT_TRUE(conversion.json->starts_with(
        "[\n  {\"Rang\": \"1\", \"Tettsted\": \"Oslo\", \"Fylke\": \"Oslo\", \"Folketall\": \"1 064 235\""))
        << *conversion.json;

    // The HTML alone decides: the plain text beside it changes nothing.
    ClipboardSnapshot htmlOnly;
    htmlOnly.html = snapshot.html;
    // Equal conversions with and without the plain text, so the text is not consulted when the
    // HTML gives this result.
    EXPECT_EQ(Converter::convert(htmlOnly), conversion);
}

// Text alone becomes a table: the first row gives the headers, an empty cell stays empty in both
// Markdown and JSON, and quotes inside a cell are escaped only in the JSON.
TEST(Converter, CalcCopyIsATable)
{
    ClipboardSnapshot snapshot;
    snapshot.text = readData("tables/calc-invoices.txt");
    const Conversion conversion = Converter::convert(snapshot);
    EXPECT_EQ(conversion.kind, Conversion::Kind::table);
    EXPECT_EQ(conversion.markdown,
              "| Dato       | Kunde           | Beløp     | Antall | Merknad                       |\n"
              "| ---------- | --------------- | --------- | ------ | ----------------------------- |\n"
              "| 03.01.2024 | Nordvik AS      | 12,500.50 | 3      | Betalt                        |\n"
              "| 15.01.2024 | Bjørk & Sønn    | 3,275.75  | 12     | Delvis betalt, rest i februar |\n"
              "| 02.02.2024 | Fjelltopp Øst   | 980.00    | 1      |                               |\n"
              "| 20.02.2024 | Ålesund Fisk AS | 44,100.00 | 40     | Sendt \"purring\"               |\n");
    ASSERT_TRUE(conversion.table);
    EXPECT_EQ(conversion.table->summary(), "4 × 5");
    EXPECT_EQ(
        conversion.json,
        "[\n"
        "  {\"Dato\": \"03.01.2024\", \"Kunde\": \"Nordvik AS\", \"Beløp\": \"12,500.50\", \"Antall\": "
        "\"3\", "
        "\"Merknad\": \"Betalt\"},\n"
        "  {\"Dato\": \"15.01.2024\", \"Kunde\": \"Bjørk & Sønn\", \"Beløp\": \"3,275.75\", \"Antall\": "
        "\"12\", "
        "\"Merknad\": \"Delvis betalt, rest i februar\"},\n"
        "  {\"Dato\": \"02.02.2024\", \"Kunde\": \"Fjelltopp Øst\", \"Beløp\": \"980.00\", \"Antall\": "
        "\"1\", "
        "\"Merknad\": \"\"},\n"
        "  {\"Dato\": \"20.02.2024\", \"Kunde\": \"Ålesund Fisk AS\", \"Beløp\": \"44,100.00\", \"Antall\": "
        "\"40\", \"Merknad\": \"Sendt \\\"purring\\\"\"}\n"
        "]");
}

TEST(Converter, LibreOfficeRTFIsRichTextEvenWithItsTrailingNul)
{
    // LibreOffice ends its clipboard RTF with a NUL byte.
    std::string rtf = readData("rtf/libreoffice-writer.rtf");
    // Adds the NUL to the file's contents, so the snapshot ends the way the comment above
    // describes.
    rtf.push_back('\0');
    ClipboardSnapshot snapshot;
    snapshot.rtf = Bytes(rtf.begin(), rtf.end());
    const Conversion conversion = Converter::convert(snapshot);
    EXPECT_EQ(conversion.kind, Conversion::Kind::richText);
    EXPECT_EQ(conversion.markdown,
              "# Møtereferat\n"
              "\n"
              "Dette er **fet** og *kursiv* tekst, med en [lenke](https://example.com/blåbær) og "
              "~~gjennomstreket~~ og `kode`.\n"
              "\n"
              "## Oppgaver\n"
              "\n"
              "- Kjøpe brød\n"
              "- Rydde på kjøkkenet\n"
              "  1. Første trinn\n"
              "  2. Andre trinn\n"
              "- Ære være Åse\n"
              "\n"
              "| Navn    | Beløp    |\n"
              "| ------- | -------- |\n"
              "| Øystein | 1 200 kr |\n"
              "| Åse     | 950 kr   |\n"
              "\n"
              "Slutt på dokumentet.");
    // A table inside RTF is part of the Markdown; only HTML and plain text attach one.
    EXPECT_FALSE(conversion.table);
    // No JSON either. JSON is present exactly when a table is attached, which the cases below also
    // check.
    EXPECT_FALSE(conversion.json);
}

// Copies the characters into Bytes for the rtf and imageData fields.
Bytes bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

TEST(Converter, KindFollowsTheSourcesAndTheirBounds)
{
    // Five bytes over maxTextBytes, so the whole text is past the bound even though it starts with
    // a real word.
    const std::string oversizedText = "word " + std::string(Converter::maxTextBytes, 'x');
    const std::string plainRTF = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Just words\\par}";
    struct Case {
        const char* name;
        ClipboardSnapshot snapshot;
        Conversion::Kind kind;
        std::optional<std::string> markdown;
        bool hasTable;
    };
    // Blank text is still plain text, but it gives way to an image beside it, while text with
    // content wins over an image. Text over the bound gives empty alone, or image beside one. HTML
    // over tooLargeHTMLBytes, or with no tag, falls back to the text. HTML or RTF without
    // structure gives the plain text, or, with no text, the RTF's own string with its newline. RTF
    // headed by \RTF1 in capitals gives nothing.
    const Case cases[] = {
        {"nothing", {}, Conversion::Kind::empty, std::nullopt, false},
        {"blank text", {.text = " \n\t\n"}, Conversion::Kind::plainText, " \n\t\n", false},
        {"image with blank text",
         {.text = "  \n", .imageData = bytes("png")},
         Conversion::Kind::image,
         std::nullopt,
         false},
        {"image with text is text",
         {.text = "caption", .imageData = bytes("png")},
         Conversion::Kind::plainText,
         "caption",
         false},
        {"plain text", {.text = "hello world"}, Conversion::Kind::plainText, "hello world", false},
        {"text over the bound is not examined",
         {.text = oversizedText},
         Conversion::Kind::empty,
         std::nullopt,
         false},
        {"oversized text beside an image",
         {.text = oversizedText, .imageData = bytes("png")},
         Conversion::Kind::image,
         std::nullopt,
         false},
        {"HTML without structure gives the text",
         {.html = "<p>Hello <span>there</span></p>", .text = "Hello there"},
         Conversion::Kind::plainText,
         "Hello there",
         false},
        {"HTML with emphasis",
         {.html = "<p>Hello <b>there</b></p>", .text = "Hello there"},
         Conversion::Kind::richText,
         "Hello **there**",
         false},
        {"HTML over the bound falls back to the text",
         {.html = "<b>x</b>" + std::string(Converter::tooLargeHTMLBytes, ' '), .text = "plain"},
         Conversion::Kind::plainText,
         "plain",
         false},
        {"HTML without a tag is not parsed",
         {.html = "just **text**", .text = "t"},
         Conversion::Kind::plainText,
         "t",
         false},
        {"HTML table with a header row",
         {.html = "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>"},
         Conversion::Kind::table,
         "| A   | B   |\n| --- | --- |\n| 1   | 2   |",
         true},
        {"RTF without structure gives the text",
         {.rtf = bytes(plainRTF), .text = "Just words"},
         Conversion::Kind::plainText,
         "Just words",
         false},
        {"RTF without structure and no text gives its string",
         {.rtf = bytes(plainRTF)},
         Conversion::Kind::plainText,
         "Just words\n",
         false},
        {"RTF that cannot be read gives nothing",
         {.rtf = bytes("{\\RTF1 shouting}")},
         Conversion::Kind::empty,
         std::nullopt,
         false},
        {"RTF with bold",
         {.rtf = bytes("{\\rtf1\\ansi Plain {\\b bold} end\\par}"), .text = "Plain bold end"},
         Conversion::Kind::richText,
         "Plain **bold** end",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion conversion = Converter::convert(c.snapshot);
        EXPECT_EQ(caseName(conversion.kind), caseName(c.kind));
        EXPECT_EQ(conversion.markdown, c.markdown);
        EXPECT_EQ(conversion.table.has_value(), c.hasTable);
        // Every case expects JSON exactly when a table is attached, so the single flag checks
        // both.
        EXPECT_EQ(conversion.json.has_value(), c.hasTable);
    }
}

// A headerless HTML table is still attached, with JSON keyed column_1, column_2 and so on, but the
// kind is not table.
TEST(Converter, HeaderlessTableStaysAttachedWithoutTableMarkdown)
{
    ClipboardSnapshot snapshot;
    snapshot.html = "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>";
    snapshot.text = "1\t2\n3\t4";
    const Conversion conversion = Converter::convert(snapshot);
    ASSERT_TRUE(conversion.table);
    EXPECT_FALSE(conversion.table->headers());
    EXPECT_NE(conversion.kind, Conversion::Kind::table);
    EXPECT_EQ(
        conversion.json,
        "[\n  {\"column_1\": \"1\", \"column_2\": \"2\"},\n  {\"column_1\": \"3\", \"column_2\": \"4\"}\n]");
}

} // namespace
} // namespace brimla
