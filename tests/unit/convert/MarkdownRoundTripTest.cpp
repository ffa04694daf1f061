// Markdown written to the clipboard as rich text and read back from its RTF gives the same Markdown,
// for documents that both directions can express.

#include "adapters/fake/FakePasteboard.h"
#include "convert/WriteRich.h"
#include "convert/markdown/RTFToMarkdown.h"
#include "platform/PasteboardTypes.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

std::string throughRTF(std::string_view markdown)
{
    FakePasteboard pasteboard;
    EXPECT_TRUE(writeRich(markdown, pasteboard));
    const auto rtf = pasteboard.data(pasteboard_type::rtf);
    if (!rtf)
        return "<no rtf>";
    const auto text = RTFToMarkdown::load(*rtf);
    if (!text)
        return "<unreadable rtf>";
    return RTFToMarkdown::convert(*text);
}

TEST(MarkdownRoundTrip, SameMarkdownAfterRichText)
{
    // In the form the converters write: two spaces per list level, table columns padded.
    const char* documents[] = {
        "# Møtereferat\n\nVi diskuterte **budsjettet** og *tidsplanen*.",
        "## Second level\n\nA paragraph with `code`, ~~struck~~ and ***both*** styles.",
        "### Third level\n\nSee [the report](https://example.com/report) or <https://example.com>.",
        "- Apples\n- Pears\n  1. Conference\n  2. Williams\n- Plums",
        "1. First\n2. Second\n  - nested bullet\n3. Third",
        "| Name | Amount   |\n| ---- | -------- |\n| Kari | 1 200 kr |\n| 東京   | 3        |",
        "Line one  \nline two in the same paragraph",
    };
    for (const char* markdown : documents)
        EXPECT_EQ(throughRTF(markdown), markdown);
}

// Where the two directions do not meet, the difference is the one the converters define.
TEST(MarkdownRoundTrip, WhatRichTextCannotCarry)
{
    // Rich text has no block quote or rule: the quote's text comes back as a plain paragraph and
    // the rule as nothing.
    EXPECT_EQ(throughRTF("> quoted words\n\n---\n\nafter"), "quoted words\n\nafter");
    // Headings below level 3 are not told apart from body text by size.
    EXPECT_EQ(throughRTF("#### Small heading"), "**Small heading**");
}

} // namespace
} // namespace brimla
