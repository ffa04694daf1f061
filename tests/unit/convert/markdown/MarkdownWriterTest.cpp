#include "convert/markdown/MarkdownWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace brimla {
namespace {

TEST(MarkdownWriter, EscapesOnlyWhatWouldReadAsMarkdownSyntax)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Numbered items: a backslash before the first "." or ")".
        {"1. Not a list", "1\\. Not a list"},
        {"2023) was a year", "2023\\) was a year"},
        {"12.\tTabbed", "12\\.\tTabbed"},
        {"\u0661. Arabic-Indic digit", "\u0661\\. Arabic-Indic digit"},
        {"1.5 litres. Then 2. more", "1.5 litres. Then 2. more"}, // no white space after the first "."
        {"1.", "1."},                                             // nothing after the period
        // Headings, bullets and quotes: a backslash in front.
        {"# Not a heading", "\\# Not a heading"},
        {"###### Six", "\\###### Six"},
        {"####### Seven is no heading", "####### Seven is no heading"},
        {"#hashtag", "#hashtag"},
        {"- dash", "\\- dash"},
        {"* star", "\\* star"},
        {"+ plus", "\\+ plus"},
        {"-dash", "-dash"},
        {">quote", "\\>quote"},
        {"> 1. quoted item", "\\> 1. quoted item"},
        // Anything else is left alone, and only the start of the paragraph counts.
        {"Plain text. 1. More", "Plain text. 1. More"},
        {" 1. Indented", " 1. Indented"},
        {"**bold** start", "**bold** start"},
        {"", ""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(MarkdownWriter::escapeParagraphStart(line), expected) << line;
}

} // namespace
} // namespace brimla
