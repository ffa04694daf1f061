// The parser's steps where an example file is awkward: given grids, exact splitting, the patterns'
// fast path against ICU, HTML spans and hostile input. Whole conversions are in examples.md.

#include "convert/table/TableParser.h"

#include "base/Regex.h"
#include "convert/html/HTMLTree.h"
#include "convert/table/TableParserDetail.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace brimla {
namespace {

using namespace table_parser_detail;
using Strings = std::vector<std::string>;
using Source = ParsedTable::Source;

// Parses the HTML and asks TableParser::table for the document's table; no value when none is
// found.
std::optional<ParsedTable> htmlTable(const std::string& html)
{
    return TableParser::table(HTMLDocument::parse(html));
}

std::string repeat(std::string_view text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Wraps the fragment in a one-cell table so cellText sees it as the content of a td; at(0) throws
// if the parse yields no td.
std::string cellTextOf(const std::string& cellHTML)
{
    const HTMLDocument document = HTMLDocument::parse("<table><tr><td>" + cellHTML + "</td></tr></table>");
    return cellText(document.elements("td").at(0));
}

// Every short string over the characters that matter, then longer random ones over the same.
std::vector<std::string> generatedTexts(const std::vector<std::string>& alphabet,
                                        std::size_t exhaustiveLength, std::size_t randomCount,
                                        std::size_t randomLength)
{
    // The exhaustive part grows level by level: texts[begin, end) are the strings of the previous
    // length, and each is extended by every piece. For the 26 pieces of numberAlphabet up to
    // length 3 that is 1 + 26 + 676 + 17,576 = 18,279 texts; lengths count pieces, not bytes.
    std::vector<std::string> texts{""};
    for (std::size_t length = 1, begin = 0; length <= exhaustiveLength; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const std::string& piece : alphabet)
                texts.push_back(texts[i] + piece);
        }
        begin = end;
    }
    // A fixed seed: mt19937's sequence is fixed by the standard, so the random texts, and any
    // failure among them, are the same on every run.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < randomCount; ++i) {
        std::string text;
        // Random lengths run from 0 to randomLength pieces inclusive.
        const std::size_t length = random() % (randomLength + 1);
        for (std::size_t k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    return texts;
}

// The matchers replace ICU patterns, which stay the reference: both must agree on every text.
template <typename Agrees>
void expectAgreement(std::string_view pattern, const std::vector<std::string>& texts, Agrees agrees)
{
    const Regex reference(pattern);
    int disagreements = 0;
    for (const std::string& text : texts) {
        // Only the first five disagreements are printed, so a broken matcher cannot flood the log;
        // all of them are counted.
        if (!agrees(reference, text) && ++disagreements <= 5)
            ADD_FAILURE() << pattern << " disagrees on \"" << text << "\"";
    }
    EXPECT_EQ(disagreements, 0) << pattern;
}

// White space of every kind (line terminators, a no-break and an ideographic space), digits of
// two scripts, the units and what comes near them.
const std::vector<std::string> numberAlphabet{
    "0",      "7",      "\u0663", "-", "+",  ".", ",",   "/",   " ",   "\t", "\n", "\r", "\v",
    "\u0085", "\u2028", "\u00a0", "%", "kr", "k", "NOK", "EUR", "USD", "€",  "$",  "x",  "é"};
const std::vector<std::string> lineAlphabet{" ",      "\t", "\v", "\r", "\r\n", "\u00a0", "\u3000", "\u2028",
                                            "\u0085", ":",  "|",  "-",  "a",    "é",      "\u0301", "k"};

TEST(TableParserPatternTest, NumberAndDateMatchersAgreeWithThePatterns)
{
    const std::vector<std::string> texts = generatedTexts(numberAlphabet, 3, 40'000, 12);
    // The matcher and the pattern's search must give the same yes or no on each text.
    expectAgreement(numberPattern, texts, [](const Regex& pattern, const std::string& text) {
        return isNumber(text) == pattern.search(text).value();
    });
    expectAgreement(datePattern, texts, [](const Regex& pattern, const std::string& text) {
        return isDate(text) == pattern.search(text).value();
    });
    // Spot checks beyond the generated alphabet: a no-break space as thousands separator with a
    // currency word, Arabic-Indic digits, and a date followed by more text.
    EXPECT_TRUE(isNumber("1\u00a0234,50 kr"));
    EXPECT_TRUE(isNumber("\u0661\u0662\u0663"));
    EXPECT_TRUE(isDate("\u0661\u0662.03.2024"));
    EXPECT_FALSE(isDate("12.03.2024 kl"));
}

TEST(TableParserPatternTest, LineMatchersAgreeWithThePatterns)
{
    // Sixteen pieces up to length four give 69,905 exhaustive texts before the 60,000 random ones.
    // The added lines' keys are exactly 59, 60 or 61 bytes long: a k, length - 2 fillers and a k.
    std::vector<std::string> texts = generatedTexts(lineAlphabet, 4, 60'000, 16);
    // Keys near the 60-character limit, with white space inside and around them.
    for (const std::size_t length : {59, 60, 61})
        for (const std::string& around : {"", " ", "\t", "\u00a0"})
            for (const std::string& inside : {"a", " ", "\t"})
                texts.push_back(around + "k" + repeat(inside, static_cast<int>(length) - 2) + "k" + around +
                                ": v");
    expectAgreement(separatorLinePattern, texts, [](const Regex& pattern, const std::string& text) {
        return isSeparatorLine(text) == pattern.search(text).value();
    });
    expectAgreement(keyValueLinePattern, texts, [](const Regex& pattern, const std::string& text) {
        // Beyond equal groups, the key must start at the same address as the pattern's group:
        // keyValueLine returns a view into the line itself, not a copy.
        const std::optional<Regex::Match> expected = pattern.firstMatch(text).value();
        const std::optional<KeyValueLine> actual = keyValueLine(text);
        // Where either side finds no match, agreement means neither does.
        if (!expected || !actual)
            return expected.has_value() == actual.has_value();
        return expected->group(text, 1) == actual->key && expected->group(text, 2) == actual->value &&
               expected->group(text, 1).data() == actual->key.data();
    });
}

// What the patterns match, asked of the pattern and of its matcher: a pattern that drifted would
// take its matcher along and still agree with it.
TEST(TableParserPatternTest, WhatThePatternsMatch)
{
    // Each pattern beside the matcher that replaces it, with texts and whether they must match.
    const struct {
        std::string_view pattern;
        bool (*matcher)(std::string_view);
        std::vector<std::pair<std::string, bool>> texts;
    } cases[] = {
        {numberPattern,
         isNumber,
         {{"42", true},
          {"-1 234,50", true},
          {"12 %", true},
          {"99kr", true},
          {"5 USD", true},
          {"+7", true},
          {"$5", false},
          {"12a", false},
          {".", false},
          {"", false},
          {"5 GBP", false}}},
        {datePattern,
         isDate,
         {{"2024-03-12", true},
          {"12.03.2024", true},
          {"1/2/3", true},
          {"2024-003-12", false},
          {"12.03", false},
          {"12.03.2024 ", false},
          {"12:03:2024", false}}},
        {separatorLinePattern,
         isSeparatorLine,
         {{"|---|:--:|", true},
          {"--- | ---", true},
          {"-", true},
          {" :-: ", true},
          {"|-x-|", false},
          {"| |", false},
          {"", false},
          {"===", false}}},
    };
    for (const auto& c : cases) {
        const Regex regex(c.pattern);
        for (const auto& [text, matches] : c.texts) {
            EXPECT_EQ(regex.search(text).value(), matches) << c.pattern << " on \"" << text << "\"";
            EXPECT_EQ(c.matcher(text), matches) << c.pattern << " on \"" << text << "\"";
        }
    }

    struct KeyValue {
        std::string key, value;
        bool operator==(const KeyValue&) const = default;
    };
    // A key needs a colon followed by white space and a non-empty value; the value may hold more
    // colons, a TAB inside the key is refused, white space around key and value is trimmed, and a
    // key of sixty k's is accepted while one of sixty-one is not.
    const std::pair<std::string, std::optional<KeyValue>> lines[] = {
        {"Name: Ola", KeyValue{"Name", "Ola"}},
        {"  Navn :  Kari Nordmann", KeyValue{"Navn", "Kari Nordmann"}},
        {"Time: 12:30", KeyValue{"Time", "12:30"}},
        {"Name:Ola", std::nullopt},
        {"a\tb: c", std::nullopt},
        {"Name: ", std::nullopt},
        {repeat("k", 60) + ": v", KeyValue{repeat("k", 60), "v"}},
        {repeat("k", 61) + ": v", std::nullopt},
    };
    const Regex keyValue(keyValueLinePattern);
    for (const auto& [line, expected] : lines) {
        const auto match = keyValue.firstMatch(line).value();
        EXPECT_EQ(match ? std::optional<KeyValue>(KeyValue{std::string(match->group(line, 1)),
                                                           std::string(match->group(line, 2))})
                        : std::nullopt,
                  expected)
            << line;
        const auto actual = keyValueLine(line);
        EXPECT_EQ(
            actual ? std::optional<KeyValue>(KeyValue{std::string(actual->key), std::string(actual->value)})
                   : std::nullopt,
            expected)
            << line;
    }
}

// Lines on which ICU's backtracking grows with the square of their length: each is answered in one
// pass, and right (the benchmarks show the time).
TEST(TableParserPatternTest, LongWhiteSpaceRunsAreAnsweredExactly)
{
    // Each line below puts runs of 200,000 spaces around a key or inside a separator line.
    const std::string spaces(200'000, ' ');
    // A key of spaces only, and then a key with no value after its colon, both give no line.
    EXPECT_FALSE(keyValueLine(spaces + ": ").has_value());
    EXPECT_FALSE(keyValueLine(spaces + "x" + spaces + ":").has_value());
    // The runs are trimmed from the key, and the no-break space after the colon serves as the
    // white space the pattern needs.
    const auto key = keyValueLine(spaces + "Name" + spaces + ":\u00a0Ola");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->key, "Name");
    EXPECT_EQ(key->value, "Ola");
    // One stray letter spoils a separator line however long, while a no-break space between its
    // cells is allowed.
    EXPECT_FALSE(isSeparatorLine("|-" + spaces + "é"));
    EXPECT_TRUE(isSeparatorLine("|-" + spaces + "|\u00a0:-:" + spaces));
    EXPECT_FALSE(isNumber("1" + spaces + "x"));
}

TEST(TableParserStepsTest, SplitPipes)
{
    struct Case {
        std::string line;
        Strings cells;
    };
    // Outer pipes and surrounding white space, ideographic space included, are dropped; an escaped
    // pipe becomes a plain one in its cell, while a backslash before any other character stays. A
    // lone pipe gives no cells and two pipes one empty cell.
    const Case cases[] = {
        {"a|b", {"a", "b"}},
        {"  | a | b |  ", {"a", "b"}},
        {"a\\|b|c", {"a|b", "c"}},
        {"a\\b|c", {"a\\b", "c"}},
        {"|", {}},
        {"||", {""}},
        {"a|b\\|", {"a"}},                   // the line ends in a pipe even when it is escaped
        {"a|\u0301b|c", {"a|\u0301b", "c"}}, // a pipe carrying a combining mark is another character
        {"\u3000|\u00e6|\u4e2d\u3000|", {"\u00e6", "\u4e2d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitPipes(c.line), c.cells) << c.line;
}

TEST(TableParserStepsTest, ParseDelimitedFollowsTheQuotes)
{
    struct Case {
        std::string text;
        Grid rows;
    };
    // A newline ends a row, so a final one adds none, while each blank line makes a row of one
    // empty field; empty text holds no rows.
    const Case cases[] = {
        {"", {}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,\n", {{"a", ""}}},
        {"\"a,b\",c", {{"a,b", "c"}}},
        {"\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        {"x\"y,z", {{"x\"y", "z"}}}, // a quote inside a field is a character
        {"\"a\"b,c", {{"ab", "c"}}}, // text after the closing quote continues the field
        {"\"line\nbreak\",x", {{"line\nbreak", "x"}}},
        {"\"\"", {}}, // an empty quoted field alone on the last line
        {"\n\n", {{""}, {""}}},
    };
    for (const Case& c : cases) {
        const std::optional<Grid> rows = parseDelimited(c.text, ',');
        ASSERT_TRUE(rows.has_value()) << c.text;
        EXPECT_EQ(*rows, c.rows) << c.text;
    }
    // A quote that is never closed makes the whole text unreadable, not a shorter grid.
    EXPECT_FALSE(parseDelimited("a,\"b\nc,d", ',').has_value());
}

TEST(TableParserStepsTest, NaiveSplitKeepsEveryLine)
{
    // Unlike parseDelimited, quotes mean nothing here and every line, empty ones too, becomes a
    // row, so empty text is one row of one empty cell.
    EXPECT_EQ(naiveSplit("\"a,b\"\n\nc", ','), (Grid{{"\"a", "b\""}, {""}, {"c"}}));
    EXPECT_EQ(naiveSplit("", ','), (Grid{{""}}));
}

TEST(TableParserStepsTest, NonBlankDropsRowsOfSpacesOnly)
{
    // Rows whose cells are all white space, no-break and ideographic spaces included, are dropped.
    const Grid rows{{" ", "\t"}, {"\u00a0", "\u3000"}, {"", "\u200b"}, {"a"}};
    // U+200B is not a space: its row stays (finish deletes it from the cell later).
    EXPECT_EQ(nonBlank(rows), (Grid{{"", "\u200b"}, {"a"}}));
}

TEST(TableParserStepsTest, Reflow)
{
    struct Case {
        const char* what;
        Grid rows;
        Grid joined;
    };
    // A row shorter than the width whose last cell is exactly empty loses that cell and takes the
    // next row's cells while the result fits the width: {d, ""} and {e, f} make {d, e, f}. In the
    // third case {d, ""} takes {""} and, still ending empty, then {e}, giving {d, e}. A cell of
    // one space counts as not empty.
    const Case cases[] = {
        {"joined to the width", {{"a", "b", "c"}, {"d", ""}, {"e", "f"}}, {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"too wide a join leaves both rows",
         {{"a", "b", "c"}, {"d", ""}, {"e", "f", "g"}},
         {{"a", "b", "c"}, {"d", ""}, {"e", "f", "g"}}},
        {"several lines joined", {{"a", "b", "c"}, {"d", ""}, {""}, {"e"}}, {{"a", "b", "c"}, {"d", "e"}}},
        {"a last cell that is not empty is not joined",
         {{"a", "b", "c"}, {"d", " "}, {"e"}},
         {{"a", "b", "c"}, {"d", " "}, {"e"}}},
        {"no row of two cells", {{"a"}, {""}, {"b"}}, {{"a"}, {""}, {"b"}}},
        {"the width is the first row of two cells or more",
         {{"t"}, {"a", "b", "c"}, {"d", ""}, {"e", "f"}},
         {{"t"}, {"a", "b", "c"}, {"d", "e", "f"}}},
        {"a row of the width is never joined",
         {{"a", "b"}, {"c", ""}, {"d"}},
         {{"a", "b"}, {"c", ""}, {"d"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reflow(c.rows), c.joined) << c.what;
}

TEST(TableParserStepsTest, WidthStats)
{
    // The width is the most common row length and consistency the share of rows that have it: here
    // two rows of four, 0.5. No rows give width 0 and consistency 0.
    const WidthStats none = widthStats({});
    EXPECT_EQ(none.width, 0u);
    EXPECT_EQ(none.consistency, 0.0);
    const WidthStats tie = widthStats({{"a"}, {"a", "b"}, {"c"}, {"c", "d"}});
    EXPECT_EQ(tie.width, 2u); // a tie goes to the larger count
    EXPECT_EQ(tie.consistency, 0.5);
}

TEST(TableParserFinishTest, NormalizeCell)
{
    struct Case {
        std::string cell;
        std::string clean;
    };
    // Line ends become LF; no-break, narrow no-break and figure spaces become spaces; zero-width
    // space and BOM are deleted; runs of ASCII spaces and TABs collapse to one space; every line
    // is trimmed and empty lines at either end removed; an ill-formed byte becomes U+FFFD.
    const Case cases[] = {
        {"plain", "plain"},
        {"a\r\nb\rc", "a\nb\nc"},
        {"1\u00a0234\u202f5\u20076", "1 234 5 6"},
        {"in\u200bvisible\ufeff", "invisible"},
        {"  a \t\t b  ", "a b"},
        {"a\u00a0\u00a0b", "a b"}, // no-break spaces become spaces first, then collapse
        {"\u3000a\u3000", "a"},    // trimming takes every space, collapsing only ASCII ones
        {"a\u3000\u3000b", "a\u3000\u3000b"},
        {"\n \n a \n\n b \n \n", "a\n\nb"}, // inner empty lines stay
        {"a\xff", "a\ufffd"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableParser::normalizeCell(c.cell), c.clean) << c.cell;
}

TEST(TableParserFinishTest, CleansTheGrid)
{
    // Trace: the second column is empty in every row and the fourth in the one row that has it, so
    // both go; the all-empty row goes; the header " Age " is trimmed; and "Bo" is padded to two
    // cells.
    const std::optional<ParsedTable> table = TableParser::finish(
        {{"Name", "", " Age "}, {"", "", ""}, {"Ada", "", "36"}, {"Bo", ""}, {"Cy", "", "41", ""}}, true,
        Source::markdown);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->headers(), (Strings{"Name", "Age"}));
    EXPECT_EQ(table->rows(), (Grid{{"Ada", "36"}, {"Bo", ""}, {"Cy", "41"}}));
    EXPECT_EQ(table->source(), Source::markdown);
}

TEST(TableParserFinishTest, DropsAtMostThreeTitleLinesAndOnlyWithoutAnExplicitHeader)
{
    // T1 to T4 each have one non-empty cell; without an explicit header only the first three are
    // dropped, so T4 leads the body, padded to two cells, and 7 - 3 = 4 rows remain. With an
    // explicit header the first row becomes it, padded, and nothing is dropped: six rows.
    const Grid grid{{"T1"}, {"", "T2"}, {"T3", ""}, {"T4"}, {"a", "b"}, {"c", "d"}, {"e", "f"}};
    const std::optional<ParsedTable> guessed = TableParser::finish(grid, false, Source::tsv);
    ASSERT_TRUE(guessed.has_value());
    EXPECT_FALSE(guessed->headers().has_value());
    EXPECT_EQ(guessed->rows().front(), (Strings{"T4", ""}));
    EXPECT_EQ(guessed->rows().size(), 4u);

    const std::optional<ParsedTable> explicitHeader = TableParser::finish(grid, true, Source::html);
    ASSERT_TRUE(explicitHeader.has_value());
    EXPECT_EQ(explicitHeader->headers(), (Strings{"T1", ""}));
    EXPECT_EQ(explicitHeader->rows().size(), 6u);
}

TEST(TableParserFinishTest, FindsNothingWithoutTwoRowsTwoColumnsAndABody)
{
    struct Case {
        const char* what;
        Grid grid;
        bool explicitHeader;
    };
    // A column holding only empty cells, white space or a zero-width space counts as unused, and a
    // header over an all-empty body has no body.
    const Case cases[] = {
        {"one row", {{"a", "b"}}, false},
        {"one column", {{"a"}, {"b"}, {"c"}}, false},
        {"one used column", {{"a", ""}, {"b", " "}, {"c", "\u200b"}}, false},
        {"a header and no body", {{"a", "b"}, {"", ""}}, true},
        {"rows of empty cells", {{"", ""}, {" ", ""}, {"", "\n"}}, false},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(TableParser::finish(c.grid, c.explicitHeader, Source::csv).has_value()) << c.what;
}

TEST(TableParserFinishTest, LooksLikeHeader)
{
    const std::string longLabel(41, 'x');
    struct Case {
        const char* what;
        Grid rows;
        bool header;
    };
    // Each case name adds up the score terms it expects. In these cases every header totals three
    // or more and every other row two or less, save the single body row without a typed column: it
    // totals four and is still refused. Label length counts characters: forty two-byte letters are
    // not long, forty-one are.
    const Case cases[] = {
        {"labels over text: 2 + 1 + 1", {{"Name", "Team"}, {"Ada", "Red"}, {"Bo", "Blue"}}, true},
        {"labels differing only in case: 2 - 1 + 1",
         {{"Name", "NAME"}, {"Ada", "Red"}, {"Bo", "Blue"}},
         false},
        {"two empty labels are equal: 1 - 1 + 1",
         {{"a", "b", "c", "d", "e", "f", "g", "h", "", ""}, Strings(10, "x"), Strings(10, "y")},
         false},
        {"a long label: 2 + 1", {{longLabel, "Team"}, {"Ada", "Red"}, {"Bo", "Blue"}}, true},
        {"a long label and a repeat: 2 + 1 - 2",
         {{longLabel, "Team"}, {"Ada", "Team"}, {"Bo", "Blue"}},
         false},
        {"one body row with a number column: 2 + 2 + 1 + 1", {{"Name", "Age"}, {"Ada", "36"}}, true},
        {"one body row without a typed column: 2 + 1 + 1", {{"Name", "City"}, {"Ada", "Oslo"}}, false},
        {"60 % of a column typed: 2 + 2 + 1 + 1 - 2",
         {{"Item", "Code"}, {"Item", "12"}, {"b", "x"}, {"c", "y"}, {"d", "34"}, {"e", "56"}},
         true},
        {"40 % of a column typed: 2 + 1 + 1 - 2",
         {{"Item", "Code"}, {"Item", "12"}, {"b", "x"}, {"c", "y"}, {"d", "z"}, {"e", "56"}},
         false},
        {"a date in the header: 2 - 3 + 2 + 1 + 1", {{"01.02.2024", "Sum"}, {"x", "1"}, {"y", "2"}}, true},
        {"a header of one row only", {{"a", "b"}}, false},
        {"forty characters are not too long, in bytes eighty: 1 + 1 + 1",
         {{repeat("\u00f8", 40), "b", "c", "d", ""}, Strings(5, "x"), Strings(5, "y")},
         true},
        {"forty-one characters are: 1 + 1",
         {{repeat("\u00f8", 41), "b", "c", "d", ""}, Strings(5, "x"), Strings(5, "y")},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeHeader(c.rows), c.header) << c.what;
}

TEST(TableParserHTMLTest, SpanValues)
{
    // A colspan of 2 on the first header cell shifts "b" to the third column.
    struct Case {
        std::string colspan;
        Strings keys;
    };
    const Strings spanned{"a", "column_2", "b"};
    const Strings single{"a", "b", "column_3"};
    // Only digits with an optional plus make a span; a leading space, a unit, a minus sign, 0, 1,
    // an empty value or a value too large for a number all read as a span of one.
    const Case cases[] = {
        {"2", spanned}, {"+2", spanned}, {"-2", single},
        {" 2", single}, {"2px", single}, {"", single},
        {"0", single},  {"1", single},   {"99999999999999999999", single},
    };
    for (const Case& c : cases) {
        const std::optional<ParsedTable> table =
            htmlTable("<table><tr><th colspan=\"" + c.colspan +
                      "\">a</th><th>b</th></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>");
        ASSERT_TRUE(table.has_value()) << c.colspan;
        EXPECT_EQ(table->keys(), c.keys) << "colspan=\"" << c.colspan << "\"";
    }
}

TEST(TableParserHTMLTest, RowspanAndColspanTogether)
{
    // Trace: b covers rows 0 to 2 and columns 1 and 2, so d and e sit in columns 0 and 3, f in
    // column 0 alone, and only the fourth row fills all four; covered cells read as empty, with
    // the text in the top-left one. No th, so no headers.
    const std::optional<ParsedTable> table =
        htmlTable("<table>"
                  "<tr><td>a</td><td rowspan=3 colspan=2>b</td><td>c</td></tr>"
                  "<tr><td>d</td><td>e</td></tr>"
                  "<tr><td>f</td></tr>"
                  "<tr><td>g</td><td>h</td><td>i</td><td>j</td></tr>"
                  "</table>");
    ASSERT_TRUE(table.has_value());
    EXPECT_FALSE(table->headers().has_value());
    EXPECT_EQ(table->rows(),
              (Grid{{"a", "b", "", "c"}, {"d", "", "", "e"}, {"f", "", "", ""}, {"g", "h", "i", "j"}}));
}

TEST(TableParserHTMLTest, CellText)
{
    // A br gives LF, a p ends in LF unless its last child already does, every li ends in LF,
    // comments are dropped and inline elements join their text.
    EXPECT_EQ(cellTextOf("one<br>two"), "one\ntwo");
    EXPECT_EQ(cellTextOf("<p>a<br></p>b"), "a\nb"); // the p's last child already reads as LF
    EXPECT_EQ(cellTextOf("<ul><li>one</li><li>two</li></ul>"), "one\ntwo\n");
    // All p are decided before any div: the div's last child is then an p that reads as LF.
    EXPECT_EQ(cellTextOf("a<div>b<p></p></div>c"), "ab\nc");
    EXPECT_EQ(cellTextOf("<!-- note -->x<b>y</b>"), "xy");
    EXPECT_EQ(cellTextOf(""), "");
}

TEST(TableParserHTMLTest, TablesAreInnermostMostRowsFirstInDocumentOrder)
{
    // Only the innermost tables count, so outer is left out; more rows come first, and the two
    // tables of one row each keep document order.
    const HTMLDocument document =
        HTMLDocument::parse("<table id=outer><tr><td>"
                            "<table id=one><tr><td>1</td></tr></table>"
                            "</td></tr></table>"
                            "<table id=two><tr><td>2</td></tr><tr><td>2</td></tr></table>"
                            "<table id=three><tr><td>3</td></tr></table>");
    Strings ids;
    for (HTMLNode table : TableParser::tables(document))
        ids.push_back(table.attribute("id").value_or(""));
    EXPECT_EQ(ids, (Strings{"two", "one", "three"}));
    // A document without a table gives no value.
    EXPECT_FALSE(htmlTable("<p>no table</p>").has_value());
}

// Text over 1,000,000 UTF-8 bytes is not examined; ill-formed UTF-8 reads as U+FFFD, and the limit
// applies to the text after that replacement.
TEST(TableParserBoundsTest, TextSizeLimit)
{
    // Builds TSV of exactly size bytes: a header line, then four-byte rows of filler, TAB, 1 and
    // LF while another fits, then LFs up to the size.
    const auto tsvOfSize = [](std::size_t size, char filler) {
        std::string text = "a\tb\n";
        while (text.size() + 4 <= size)
            text += std::string(1, filler) + "\t1\n";
        text.append(size - text.size(), '\n');
        return text;
    };
    EXPECT_TRUE(TableParser::parse(tsvOfSize(1'000'000, 'x')).has_value());
    EXPECT_FALSE(TableParser::parse(tsvOfSize(1'000'001, 'x')).has_value());
    // Its 224,999 filler bytes grow by two each when replaced, making 1,349,998 bytes, past the
    // limit.
    EXPECT_FALSE(TableParser::parse(tsvOfSize(900'000, '\xff')).has_value()); // 3 bytes once replaced

    // A lone 0xFF and the truncated sequence E2 82 each read as one U+FFFD.
    const std::optional<ParsedTable> replaced = TableParser::parse("h\tk\n\xff\t1\n\xe2\x82\t2\n");
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->rows(), (Grid{{"\ufffd", "1"}, {"\ufffd", "2"}}));
}

TEST(TableParserBoundsTest, HostileSpansStayBounded)
{
    // Without the colspan bound the first makes 10^5 cells in each row, the second 3 × 10^8 in all.
    const std::optional<ParsedTable> small =
        htmlTable("<table><tr><th>a</th><th rowspan=\"999999999\" "
                  "colspan=\"99999\">b</th></tr><tr><td>1</td></tr></table>");
    // A rowspan reaching past the table adds no rows, and the columns the wide span covers come to
    // nothing: one body row of two cells is left.
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->headers(), (Strings{"a", "b"}));
    EXPECT_EQ(small->rows(), (Grid{{"1", ""}}));

    // Here the span reaches down over all 3,000 following rows.
    std::string many = "<table><tr><td>x</td><td colspan=\"99999\" rowspan=\"999999999\">y</td></tr>";
    for (int i = 0; i < 3000; ++i)
        many += "<tr><td>z</td></tr>";
    EXPECT_FALSE(htmlTable(many + "</table>").has_value()); // over the grid's cell budget
}

TEST(TableParserBoundsTest, OneLongRowOverManyShortOnesIsNotPadded)
{
    // 200,000 rows padded to 100,000 columns would be 20 billion cells.
    TableParser::Grid grid(200'000, Strings{"a", "b"});
    grid.front() = Strings(100'000, "x");
    EXPECT_FALSE(TableParser::finish(grid, false, Source::tsv).has_value());

    // The same shape as tab-separated text: the TSV detector's grid is refused, and the TABs, expanded
    // to spaces, line up as two fixed-width columns.
    std::string text;
    // A first line of 100,000 TAB-ended cells, then two-cell lines up to 999,000 bytes, under the
    // size limit.
    for (int i = 0; i < 100'000; ++i)
        text += "x\t";
    text += "\n";
    while (text.size() < 999'000)
        text += "a\tb\n";
    const std::optional<ParsedTable> table = TableParser::parse(text);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->source(), Source::fixedWidth);
    EXPECT_EQ(table->width(), 2u);
}

TEST(TableParserBoundsTest, PathologicalLinesComplete)
{
    const std::string pipes(100'000, '|');
    // Three lines of 100,000 pipes each give no table, and the parse completes.
    EXPECT_FALSE(TableParser::parse(pipes + "\n" + pipes + "\n" + pipes).has_value());

    // A separator line of 400,000 cells is still one.
    std::string separator;
    for (int i = 0; i < 400'000; ++i)
        separator += "|-";
    // A header, the long separator and one row are read as a Markdown table.
    const std::optional<ParsedTable> pipeTable = TableParser::parse("a|b\n" + separator + "|\n1|2");
    ASSERT_TRUE(pipeTable.has_value());
    EXPECT_EQ(pipeTable->source(), Source::markdown);

    std::string quotes(300'000, '"');
    // Lines of 300,000 quotes, one of them with a comma, give no table.
    EXPECT_FALSE(TableParser::parse(quotes + "\n" + quotes + ",\n" + quotes).has_value());

    // Every line matches with the key "k" and the rest of the line as its value.
    std::string colons;
    for (int i = 0; i < 50'000; ++i)
        colons += "k: ";
    const std::optional<ParsedTable> record = TableParser::parse(colons + "\n" + colons + "\n" + colons);
    ASSERT_TRUE(record.has_value());
    // The three lines make three fields of one record, their repeated key made unique.
    EXPECT_EQ(record->keys(), (Strings{"k", "k_2", "k_3"}));
    // Each line is 150,000 bytes; the value drops the key, colon and space in front, three bytes,
    // and the trailing space, one more.
    EXPECT_EQ(record->rows().at(0).at(0).size(), colons.size() - 4);
}

} // namespace
} // namespace brimla
