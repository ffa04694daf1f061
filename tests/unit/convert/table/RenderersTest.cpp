/*
 * Checks the two renderers that turn a ParsedTable into text. The Markdown renderer heads the
 * table with the keys, then a dash row, then the body, padding each column to its widest cell
 * counted in characters, at least three and at most forty wide, after pipes are escaped and line
 * breaks written as <br>; a key-value record becomes a Field and Value table with one line per
 * key. Its overload over plain headers and rows writes cells past the header unpadded. The JSON
 * renderer writes one object per row under the table's keys, and quote escapes a string as JSON
 * requires.
 */
#include "convert/table/JSONRenderer.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/ParsedTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimla {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<ParsedTable::Row>;

TEST(MarkdownTableRendererTest, RendersTablesUnderTheirKeys)
{
    struct Case {
        const char* name;
        ParsedTable table;
        std::string markdown;
    };
    // Widths are taken after escaping: k\|v is four characters and x<br>y six, which makes the
    // note column six wide. In the Norwegian and CJK case the second column is three wide from its
    // three-character cell, so the two-character header gets one space of padding.
    const Case cases[] = {
        {"repeated and empty headers",
         ParsedTable(Strings{"Name", "Name", ""}, {{"Ola", "Kari", "x"}}, ParsedTable::Source::csv),
         "| Name | Name_2 | column_3 |\n"
         "| ---- | ------ | -------- |\n"
         "| Ola  | Kari   | x        |\n"},
        {"no header row shows the generated keys",
         ParsedTable(std::nullopt, {{"1", "2"}, {"3"}}, ParsedTable::Source::tsv),
         "| column_1 | column_2 |\n"
         "| -------- | -------- |\n"
         "| 1        | 2        |\n"
         "| 3        |          |\n"},
        {"blank headers", ParsedTable(Strings{" ", ""}, {{"a", "b"}}, ParsedTable::Source::html),
         "| column_1 | column_2 |\n"
         "| -------- | -------- |\n"
         "| a        | b        |\n"},
        {"narrow columns are three wide",
         ParsedTable(Strings{"a", "b"}, {{"1", "2"}}, ParsedTable::Source::markdown),
         "| a   | b   |\n"
         "| --- | --- |\n"
         "| 1   | 2   |\n"},
        {"pipes and line breaks",
         ParsedTable(Strings{"k|v", "note"}, {{"a|b", "x\ny"}}, ParsedTable::Source::csv),
         "| k\\|v | note   |\n"
         "| ---- | ------ |\n"
         "| a\\|b | x<br>y |\n"},
        {"no rows", ParsedTable(Strings{"Year", "Sum"}, {}, ParsedTable::Source::csv),
         "| Year | Sum |\n"
         "| ---- | --- |\n"},
        // Widths count characters: "ø" is two bytes, "日本語" three characters of three bytes each,
        // "e" + combining acute one character.
        {"Norwegian and CJK",
         ParsedTable(Strings{"Navn", "\u90FD\u5E02"},
                     {{"Bj\u00F8rn", "\u65E5\u672C\u8A9E"}, {"Ase\u0301", "\u6771\u4EAC"}},
                     ParsedTable::Source::tsv),
         "| Navn  | \u90FD\u5E02  |\n"
         "| ----- | --- |\n"
         "| Bj\u00F8rn | \u65E5\u672C\u8A9E |\n"
         "| Ase\u0301   | \u6771\u4EAC  |\n"},
        {"an empty key-value record renders like any table",
         ParsedTable(Strings{"Name"}, {}, ParsedTable::Source::keyValue),
         "| Name |\n"
         "| ---- |\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownTableRenderer::render(c.table), c.markdown) << c.name;
}

TEST(MarkdownTableRendererTest, ColumnsStopGrowingAtForty)
{
    // Trace: the Text column would be fifty wide but stops at forty, so "Text" gets 36 spaces and
    // "short" 35, while the fifty-character cell is written whole and overruns; the N column keeps
    // the minimum of three.
    const std::string fifty(50, 'x');
    const std::string forty(40, '-');
    const ParsedTable table(Strings{"Text", "N"}, {{fifty, "1"}, {"short", "2"}}, ParsedTable::Source::csv);
    const std::string expected = "| Text" + std::string(36, ' ') + " | N   |\n" + //
                                 "| " + forty + " | --- |\n" +                    //
                                 "| " + fifty + " | 1   |\n" +                    //
                                 "| short" + std::string(35, ' ') + " | 2   |\n";
    EXPECT_EQ(MarkdownTableRenderer::render(table), expected);

    // The same in characters: fifty two-byte characters still make a column of forty.
    std::string fiftyNorwegian;
    // Fifty copies of a two-byte letter are a hundred bytes but fifty characters, so this column
    // also stops at forty and "a" gets 39 spaces.
    for (int i = 0; i < 50; ++i)
        fiftyNorwegian += "\u00E6";
    const ParsedTable wide(Strings{"a"}, {{fiftyNorwegian}, {"b"}}, ParsedTable::Source::csv);
    EXPECT_EQ(MarkdownTableRenderer::render(wide), "| a" + std::string(39, ' ') + " |\n| " + forty +
                                                       " |\n| " + fiftyNorwegian + " |\n| b" +
                                                       std::string(39, ' ') + " |\n");
}

TEST(MarkdownTableRendererTest, KeyValueRecordIsAFieldValueTable)
{
    const ParsedTable record(Strings{"Name", "Age"}, {{"Kari Nordmann", "41"}},
                             ParsedTable::Source::keyValue);
    // The one row's values go beside the keys; the Value column is thirteen wide from "Kari
    // Nordmann", and Field five wide from its own label.
    EXPECT_EQ(MarkdownTableRenderer::render(record), "| Field | Value         |\n"
                                                     "| ----- | ------------- |\n"
                                                     "| Name  | Kari Nordmann |\n"
                                                     "| Age   | 41            |\n");
}

TEST(MarkdownTableRendererTest, GeneralFormWritesCellsPastTheHeaderUnpadded)
{
    // Widths come only from the two header columns: the first is four wide from "only", the second
    // three; "extra" and "more" pass unpadded and the short row is not filled out. With no headers
    // the header and dash rows hold no cells and each prints as "|  |".
    EXPECT_EQ(MarkdownTableRenderer::render({"a", "bb"}, {{"1", "2", "extra", "more"}, {"only"}}),
              "| a    | bb  |\n"
              "| ---- | --- |\n"
              "| 1    | 2   | extra | more |\n"
              "| only |\n");
    EXPECT_EQ(MarkdownTableRenderer::render({}, {{"x"}}), "|  |\n|  |\n| x |\n");
}

TEST(JSONRendererTest, RendersOneObjectPerRow)
{
    const ParsedTable people(Strings{"Name", "Age"}, {{"Kari", "41"}, {"Ola", ""}}, ParsedTable::Source::csv);
    // Rows go one per line, indented two spaces and joined by commas, with no newline after the
    // closing bracket; an empty cell becomes an empty string.
    EXPECT_EQ(JSONRenderer::render(people), "[\n"
                                            "  {\"Name\": \"Kari\", \"Age\": \"41\"},\n"
                                            "  {\"Name\": \"Ola\", \"Age\": \"\"}\n"
                                            "]");

    const ParsedTable record(Strings{"Name", "Age"}, {{"Kari", "41"}}, ParsedTable::Source::keyValue);
    EXPECT_EQ(JSONRenderer::render(record), "[\n  {\"Name\": \"Kari\", \"Age\": \"41\"}\n]");

    const ParsedTable unnamed(Strings{"x", "x", ""}, {{"1.5", "2024-01-31", "\u0001"}},
                              ParsedTable::Source::tsv);
    EXPECT_EQ(JSONRenderer::render(unnamed),
              "[\n  {\"x\": \"1.5\", \"x_2\": \"2024-01-31\", \"column_3\": \"\\u0001\"}\n]");

    // Without rows the result is an empty array, with or without headers.
    EXPECT_EQ(JSONRenderer::render(ParsedTable(Strings{"a"}, {}, ParsedTable::Source::csv)), "[]");
    EXPECT_EQ(JSONRenderer::render(ParsedTable(std::nullopt, {}, ParsedTable::Source::ai)), "[]");
}

TEST(JSONRendererTest, QuotesOnlyWhatJSONRequires)
{
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"tab\there", "\"tab\\there\""},
        {"line\nbreak\r\n", "\"line\\nbreak\\r\\n\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"\x0b\x0c\x08", "\"\\u000b\\u000c\\u0008\""},
        {"a/b </script>", "\"a/b </script>\""},
        {"bl\u00E5b\u00E6r \u65E5\u672C \U0001F600", "\"bl\u00E5b\u00E6r \u65E5\u672C \U0001F600\""},
        {"bad \xff byte", "\"bad \uFFFD byte\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONRenderer::quote(c.text), c.quoted) << c.text;
}

} // namespace
} // namespace brimla
