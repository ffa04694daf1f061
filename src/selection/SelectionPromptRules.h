#pragma once

#include <array>
#include <string_view>

namespace brimla {

// The two text tests that decide whether an answer to a selected instruction is pasted as
// formatted text or as plain text.
class SelectionPromptRules final {
public:
    SelectionPromptRules() = delete;

    // Words that, anywhere in the instruction, ask for source text (so "encode" asks, through "code").
    static constexpr std::array<std::string_view, 9> sourceFormats = {
        "markdown", "json", "csv", "html", "yaml", "xml", "sql", "code", "regex"};

    // A line that opens a Markdown block: a heading, a bullet or numbered item, a quote, a table row,
    // a horizontal rule or a code fence. ICU syntax, searched in one line without multi-line mode.
    static constexpr std::string_view blockPattern =
        R"re(^(#{1,6}\s|[-*+]\s|\d+[.)]\s|>\s|\|.*\||---+\s*$|```))re";
    // Bold text, inline code or a link, anywhere in the answer.
    static constexpr std::string_view inlinePattern = R"re(\*\*[^*]+\*\*|`[^`]+`|\[[^\]]+\]\([^)]+\))re";

    // Whether the instruction (the selected text) asks for a format's source: any of sourceFormats
    // in its lower-cased text.
    static bool asksForSource(std::string_view instruction);
    // Whether the answer has Markdown structure: a line, trimmed of spaces and tabs, that the block
    // pattern matches, or the inline pattern anywhere.
    static bool looksLikeMarkdown(std::string_view answer);

    // The two patterns, matched by hand in one pass over the text: the same answers as ICU on any
    // UTF-8 text (an ill-formed sequence reads as U+FFFD), in time linear in its length, where ICU's
    // backtracking grows with the square of some answers ("[[[[…"). The tests keep ICU as referee.
    static bool matchesBlockPattern(std::string_view line);
    static bool matchesInlinePattern(std::string_view text);
};

} // namespace brimla
