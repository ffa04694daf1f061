#pragma once

// Generated, deterministic inputs for the table parser's benchmarks. Each text input is at most
// `size` UTF-8 bytes and ends at a line boundary.

#include <cstddef>
#include <string>

namespace brimla::bench {

// A spreadsheet copy: a header row, then dates, names (some Norwegian), amounts, counts, statuses,
// separated by TABs, with a final line break.
std::string spreadsheetTSV(std::size_t size);
// Comma-separated values with quoted fields holding commas, doubled quotes and line breaks.
std::string quotedCSV(std::size_t size);
// A report of space-aligned columns.
std::string fixedWidthReport(std::size_t size);
// Paragraphs of prose wrapped at about 75 characters: no table.
std::string prose(std::size_t size);
// An HTML page of about `size` bytes: navigation, text, a small layout table and one large data table.
std::string htmlPage(std::size_t size);

// Hostile inputs, one per detector.
std::string oneLongLine(std::size_t size);        // words without a line break
std::string pipeLines(std::size_t size);          // lines of 100,000 pipes
std::string separatorLikeLines(std::size_t size); // "|-|-…||" lines of 10,000 bytes: ICU fails them late
std::string manyQuotes(std::size_t size);         // quotes, commas and letters, unbalanced at the end
std::string manyTabs(std::size_t size);           // lines of 10,000 empty TAB-separated cells
std::string manyColons(std::size_t size);         // "key: a: b: c: …" lines
std::string shortLinesAndOneLongLine(std::size_t size); // the fixed-width detector's worst shape
// Lines that start with a long run of white space and fail late, each a third of the text: a
// backtracking matcher takes time quadratic in the run.
std::string spacesBeforeColon(std::size_t size);        // spaces, then ": " and no value
std::string spacesInSeparator(std::size_t size);        // "|-", spaces, a letter, under a pipe line
std::string noBreakSpacesInSeparator(std::size_t size); // the same with U+00A0

} // namespace brimla::bench
