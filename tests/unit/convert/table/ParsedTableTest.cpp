/*
 * Checks ParsedTable, a value holding optional headers, rows and the Source the table came from.
 * Construction pads every row to the widest of the header list and the rows but keeps the headers
 * as given. keys() and the static makeKeys turn the headers into unique, non-blank column names,
 * generating column_N where none is usable. summary() counts rows and columns or, for a key-value
 * record, fields; Source converts to and from exact raw strings; equality compares the stored
 * fields.
 */
#include "convert/table/ParsedTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimla {
namespace {

using Strings = std::vector<std::string>;

TEST(ParsedTableTest, PadsRowsToTheWidestOfHeadersAndRows)
{
    // Width 3 comes from the first row, since one header is fewer: {"4"} and {} are padded with
    // empty cells to three.
    const ParsedTable byRows(Strings{"a"}, {{"1", "2", "3"}, {"4"}, {}}, ParsedTable::Source::csv);
    EXPECT_EQ(byRows.width(), 3u);
    EXPECT_EQ(byRows.rows(), (std::vector<ParsedTable::Row>{{"1", "2", "3"}, {"4", "", ""}, {"", "", ""}}));
    EXPECT_EQ(byRows.headers(), Strings{"a"}); // kept as given, not padded
    // Keys past the given headers are generated from the column's position, counting from 1.
    EXPECT_EQ(byRows.keys(), (Strings{"a", "column_2", "column_3"}));

    // Here the headers set the width: three headers pad the one-cell row.
    const ParsedTable byHeaders(Strings{"a", "b", "c"}, {{"1"}}, ParsedTable::Source::html);
    EXPECT_EQ(byHeaders.rows(), (std::vector<ParsedTable::Row>{{"1", "", ""}}));

    const ParsedTable empty(std::nullopt, {}, ParsedTable::Source::tsv);
    EXPECT_EQ(empty.width(), 0u);
    EXPECT_TRUE(empty.keys().empty());
}

TEST(ParsedTableTest, MakesUniqueKeys)
{
    struct Case {
        const char* name;
        std::optional<Strings> headers;
        std::size_t width;
        Strings keys;
    };
    // Traces: in the first case the second "Name" becomes Name_2 and the blank third header
    // column_3 by its position; in "generated name taken" the blank second header would be
    // column_2, which the first already holds, so it becomes column_2_2.
    const Case cases[] = {
        {"repeats and blanks", Strings{"Name", "Name", ""}, 3, {"Name", "Name_2", "column_3"}},
        {"line break inside", Strings{"First\nname", " \n Total \n"}, 2, {"First name", "Total"}},
        {"all blank", Strings{" ", "\t", "\n"}, 3, {"column_1", "column_2", "column_3"}},
        {"no headers", std::nullopt, 2, {"column_1", "column_2"}},
        {"fewer headers than columns", Strings{"x"}, 2, {"x", "column_2"}},
        // A suffixed key can itself be taken: counting goes on from the original candidate.
        {"suffix already taken", Strings{"a_2", "a", "a", "a"}, 4, {"a_2", "a", "a_3", "a_4"}},
        {"generated name taken", Strings{"column_2", ""}, 2, {"column_2", "column_2_2"}},
        {"no-break space is a space", Strings{"\u00A0Sum\u00A0"}, 1, {"Sum"}},
        {"Norwegian and CJK", Strings{"Bel\u00F8p", "\u65E5\u4ED8"}, 2, {"Bel\u00F8p", "\u65E5\u4ED8"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsedTable::makeKeys(c.headers, c.width), c.keys) << c.name;
}

TEST(ParsedTableTest, SummaryCountsRowsAndKeysOrFields)
{
    const ParsedTable grid(std::nullopt, std::vector<ParsedTable::Row>(12, {"a", "b", "c", "d"}),
                           ParsedTable::Source::tsv);
    // Twelve rows of four cells give rows × columns, with the multiplication sign U+00D7 between
    // them.
    EXPECT_EQ(grid.summary(), "12 \u00D7 4");
    // A key-value record counts its fields instead, here three.
    const ParsedTable record(Strings{"Name", "Age", "City"}, {{"Kari", "41", "Bergen"}},
                             ParsedTable::Source::keyValue);
    EXPECT_EQ(record.summary(), "3 fields");
}

TEST(ParsedTableTest, SourceRawValuesRoundTrip)
{
    const std::pair<ParsedTable::Source, const char*> all[] = {
        {ParsedTable::Source::html, "html"},         {ParsedTable::Source::rtf, "rtf"},
        {ParsedTable::Source::markdown, "markdown"}, {ParsedTable::Source::tsv, "tsv"},
        {ParsedTable::Source::csv, "csv"},           {ParsedTable::Source::fixedWidth, "fixedWidth"},
        {ParsedTable::Source::keyValue, "keyValue"}, {ParsedTable::Source::ai, "ai"},
    };
    for (const auto& [source, raw] : all) {
        EXPECT_EQ(rawValue(source), raw);
        EXPECT_EQ(parsedTableSourceFromRaw(raw), source);
    }
    // Lookup is exact: another letter case, another spelling or an empty string gives no Source.
    EXPECT_EQ(parsedTableSourceFromRaw("HTML"), std::nullopt);
    EXPECT_EQ(parsedTableSourceFromRaw("fixed_width"), std::nullopt);
    EXPECT_EQ(parsedTableSourceFromRaw(""), std::nullopt);
}

TEST(ParsedTableTest, EqualityIsFieldWise)
{
    const ParsedTable a(Strings{"x"}, {{"1"}}, ParsedTable::Source::csv);
    EXPECT_EQ(a, ParsedTable(Strings{"x"}, {{"1"}}, ParsedTable::Source::csv));
    EXPECT_NE(a, ParsedTable(Strings{"x"}, {{"1"}}, ParsedTable::Source::tsv));
    // Both sides have the keys {"column_1"}, yet they differ, so equality looks at the stored
    // headers, not at the keys made from them.
    EXPECT_NE(ParsedTable(Strings{"column_1"}, {{"1"}}, ParsedTable::Source::csv),
              ParsedTable(std::nullopt, {{"1"}}, ParsedTable::Source::csv)); // same keys, headers differ
}

} // namespace
} // namespace brimla
