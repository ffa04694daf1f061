#pragma once

// The rich-text converter's internal steps, shared by its source files and reachable from tests.
// A paragraph is given by its byte range [begin, end) without its separator.

#include "convert/rich/AttributedString.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimla::rtf_to_markdown_detail {

// The formatting of one run, compared field by field.
struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool mono = false;
    bool strike = false;
    std::optional<std::string> link;

    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct StyledRun {
    std::string text;
    RunStyle style;
};

// The body font size: the rounded point size that covers the most UTF-16 units; 12 without fonts.
double bodySize(const rich::AttributedString& text);

// The paragraph's runs with attachment placeholders and LF removed, a LINE SEPARATOR written as a
// Markdown hard break (two spaces and LF), empty runs dropped and neighbours of equal style merged.
std::vector<StyledRun> runs(const rich::AttributedString& text, std::size_t begin, std::size_t end);

// The runs' texts joined, trimmed of spaces and newlines.
std::string plainText(const std::vector<StyledRun>& runs);

// True when there is visible text and all runs holding it are bold.
bool isAllBold(const std::vector<StyledRun>& runs);

// 1, 2 or 3 when the paragraph reads as a heading by its smallest font size against the body size
// (level 3 only when it is all bold); none otherwise. `runs` are the paragraph's runs.
std::optional<int> headingLevel(const rich::AttributedString& text, std::size_t begin, std::size_t end,
                                const std::vector<StyledRun>& runs, double bodySize);

// The runs as inline Markdown (code spans, emphasis, strike-through, links), spaces kept outside
// the markers, trimmed of spaces and newlines. Characters inside runs are not escaped.
std::string inlineMarkdown(const std::vector<StyledRun>& runs);

// The table being collected while walking paragraphs.
struct TableBuffer {
    // Identity of the table the cells belong to.
    std::shared_ptr<const rich::TextTable> table;
    // Row index to (column index to cell text).
    std::map<int, std::map<int, std::string>> cells;
    // Row index to: every non-empty cell of the row is entirely bold.
    std::map<int, bool> rowBold;

    // The Markdown table the table parser's finish step makes of the cells, or, when it finds no
    // table, each row's cells joined with " | ", one row per line.
    std::string render() const;
};

} // namespace brimla::rtf_to_markdown_detail
