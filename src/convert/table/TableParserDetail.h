#pragma once

// The table parser's internal steps, shared by its source files and reachable from tests.

#include "convert/table/TableParser.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::table_parser_detail {

using Grid = TableParser::Grid;
using Row = std::vector<std::string>;

// Text longer than this many UTF-8 bytes is not examined.
constexpr std::size_t maxTextBytes = 1'000'000;

// A grid is never made larger than this many cells, padding included: hostile input (one very
// long row over many short ones, or huge HTML spans) would otherwise exhaust memory. Real tables of
// the largest text the parser examines stay well below it.
constexpr std::size_t maxGridCells = 2'000'000;

// The parser's patterns (ICU syntax, no multi-line mode). They run on outside text, where ICU's
// backtracking can take time quadratic in a line (a long run of white space before a late
// failure), so the parser matches them by hand in one pass; the strings are kept as the reference
// that tests check the matchers against.
inline constexpr std::string_view separatorLinePattern = R"(^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$)";
inline constexpr std::string_view keyValueLinePattern = R"(^\s*([^:\t]{1,60}?)\s*:\s+(\S.*)$)";
inline constexpr std::string_view numberPattern = R"(^[-+]?[\d\s.,]*\d\s*(%|kr|NOK|EUR|USD|€|\$)?$)";
inline constexpr std::string_view datePattern = R"(^\d{1,4}[./-]\d{1,2}[./-]\d{1,4}$)";

// Whether the line matches the separator-line pattern.
bool isSeparatorLine(std::string_view line);
// The two groups of the key-value pattern's match on a line, or none.
struct KeyValueLine {
    std::string_view key;
    std::string_view value;
};
std::optional<KeyValueLine> keyValueLine(std::string_view line);
// Whether the text matches the number pattern, or the date pattern.
bool isNumber(std::string_view text);
bool isDate(std::string_view text);
bool isNumberOrDate(std::string_view text);
// Each run of spaces and TABs replaced by one space.
std::string collapseSpaceRuns(std::string_view text);

// The byte offsets at which each user-perceived character of a line ends (cleared first).
void characterEnds(std::string_view line, std::vector<std::size_t>& ends);
// True when every character of the text is a single byte (ASCII, and no CR that could join an LF).
bool charactersAreBytes(std::string_view text);

// The text split at LF; empty pieces are kept.
std::vector<std::string_view> splitLines(std::string_view text);

std::optional<ParsedTable> parseMarkdown(std::string_view text);
std::optional<ParsedTable> parseTSV(std::string_view text);
std::optional<ParsedTable> parseCSV(std::string_view text);
std::optional<ParsedTable> parseFixedWidth(std::string_view text);
std::optional<ParsedTable> parseKeyValue(std::string_view text);

// One Markdown table line into trimmed cells; "\|" is a literal pipe.
Row splitPipes(std::string_view line);
// Quote-aware splitting; none when a quoted section is still open at the end.
std::optional<Grid> parseDelimited(std::string_view text, char delimiter);
// Every line split at every delimiter; no quote handling; blank lines become rows too.
Grid naiveSplit(std::string_view text, char delimiter);
// The rows with at least one cell that is not blank.
Grid nonBlank(Grid rows);
// Rows split by a line break inside a cell joined again.
Grid reflow(Grid rows);

struct WidthStats {
    std::size_t width = 0;
    double consistency = 0.0;
};
// The most frequent row length (a tie going to the longer) and the share of rows that have it.
WidthStats widthStats(const Grid& rows);

// Whether the first row reads as a header row over the rest.
bool looksLikeHeader(const Grid& rows);

// The text of an HTML table cell: each br reads as a line break, and each p, div, li and tr inside
// ends with one.
std::string cellText(HTMLNode cell);

} // namespace brimla::table_parser_detail
