// Markdown to HTML on a generated document in the converter's dialect and on hostile inputs, at
// three sizes to show linear growth; cmark-gfm (Debian package cmark-gfm) on the same document in
// the same run, for comparison. Figures in docs/performance.md.

#include "ChildProgramTime.h"
#include "convert/markdown/MarkdownToHTML.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace brimla::bench {
namespace {

// One section of a document that uses every construct of the dialect, with Norwegian letters and
// typographic quotes; `n` varies the numbers, so no two sections are the same.
std::string section(std::size_t n)
{
    const std::string i = std::to_string(n);
    return "## Del " + i +
           ": «Kvartalsrapport» for Ærøy og Åsgård ##\n"
           "\n"
           "Dette er et avsnitt med *kursiv*, **fet** og ***begge***, `kode " +
           i + "`, ~~strøket~~ og en [lenke](https://example.com/" + i +
           "?q=a&b=c).\n"
           "Neste linje fortsetter avsnittet med en bar adresse https://example.org/side/" +
           i + ". og <post" + i +
           "@example.no>  \n"
           "etter et hardt linjeskift – snake_case_navn, 3 < 4 & 5 > 2 og “sitater”.\n"
           "\n"
           "An English paragraph with an image ![chart " +
           i + "](chart-" + i + ".png), an autolink <https://example.com/" + i +
           ">, a line break<br>and __strong__ text.\n"
           "\n"
           "- Punkt én med _understreket_ tekst\n"
           "- Punkt to\n"
           "  - Underpunkt med [lenke](http://x.no/a_(b))\n"
           "    1. Nummerert under\n"
           "    2. Og en til\n"
           "- Punkt tre\n"
           "\n"
           "| Navn | Beløp | Dato |\n"
           "| :--- | ---: | --- |\n"
           "| Kari Nordmann | 1 200,50 | 2024-01-" +
           i +
           " |\n"
           "| Ola **Hansen** | 980,00 | 2024-02-" +
           i +
           " |\n"
           "\n"
           "> Et sitat med *vekt* og `kode`.\n"
           "> > Et nestet sitat.\n"
           "\n"
           "```cpp\n"
           "int main() { return " +
           i +
           " < 2 ? 0 : 1; }\n"
           "```\n"
           "\n"
           "---\n"
           "\n";
}

std::string document(std::size_t size)
{
    std::string text;
    for (std::size_t n = 1;; ++n) {
        const std::string next = section(n);
        if (text.size() + next.size() > size)
            return text;
        text += next;
    }
}

std::string repeatedTo(std::size_t size, const std::string& piece)
{
    std::string text;
    while (text.size() + piece.size() <= size)
        text += piece;
    return text;
}

// Hostile inputs, each of the given size at most. Each is quadratic for a search from every
// opener, or nests deeper than a call stack allows.
std::string emphasisOpeners(std::size_t size)
{
    return repeatedTo(size, "*a **a ");
}

std::string unmatchedBrackets(std::size_t size)
{
    return std::string(size, '[');
}

std::string nestedLinks(std::size_t size)
{
    const std::size_t depth = (size - 1) / 5;
    return std::string(depth, '[') + "x" + repeatedTo(depth * 4, "](u)");
}

// Runs of 1, 2, 3, ... backticks, each length once, so no run has a closing run.
std::string backtickRuns(std::size_t size)
{
    std::string text;
    for (std::size_t length = 1; text.size() + length + 1 <= size; ++length)
        text += std::string(length, '`') + "a";
    return text;
}

std::string nestedQuotes(std::size_t size)
{
    return std::string(size - 2, '>') + " x";
}

// The deepest list that fits: each level is one space deeper than the one before.
std::string nestedList(std::size_t size)
{
    std::string text;
    for (std::size_t level = 0; text.size() + level + 4 <= size; ++level)
        text += std::string(level, ' ') + "- x\n";
    return text;
}

// Many lists of 100 levels each, so that levels open and close all the time.
std::string listStaircases(std::size_t size)
{
    std::string text;
    for (std::size_t level = 0; text.size() + level % 100 + 4 <= size; ++level)
        text += std::string(level % 100, ' ') + "- x\n";
    return text;
}

// Three lines, each a long run of white space between its prefix and its suffix, failing late:
// the ICU patterns that non-ASCII text goes to must not backtrack over the run from every start.
std::string whiteSpaceLines(std::size_t size, std::string_view prefix, std::string_view space,
                            std::string_view suffix)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const std::size_t start = text.size();
        text += prefix;
        while (text.size() - start + space.size() + suffix.size() + 1 <= size / 3)
            text += space;
        text += suffix;
        text += '\n';
    }
    return text;
}

// Headings whose closing hashes follow a run of ideographic spaces.
std::string spacesBeforeClosingHashes(std::size_t size)
{
    return whiteSpaceLines(size, "# x", "\u3000", "#");
}

// A pipe line, then table-separator-like lines of ideographic spaces that end in a letter.
std::string spacesInTableSeparator(std::size_t size)
{
    return "a|b\n" + whiteSpaceLines(size - 4, "|-", "\u3000", "|x");
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

// convert() on one input; `expected` checks the output once, so that an input that stopped being
// what it is meant to be is an error rather than a fast figure.
void markdownToHTML(benchmark::State& state, std::string (*make)(std::size_t),
                    bool (*expected)(const std::string& html))
{
    const std::string markdown = make(static_cast<std::size_t>(state.range(0)));
    if (!expected(MarkdownToHTML::convert(markdown))) {
        state.SkipWithError("unexpected output");
        return;
    }
    for (auto _ : state) {
        std::string html = MarkdownToHTML::convert(markdown);
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markdown.size()));
}

bool hasEveryBlock(const std::string& html)
{
    for (const char* tag :
         {"<h2>", "<p>", "<br>", "<ul>", "<ol>", "<table>", "<blockquote><p>", "<pre><code>", "<hr>", "<em>",
          "<strong><em>", "<del>", "<code>", "<img ", "<a href=\"mailto:"})
        if (html.find(tag) == std::string::npos)
            return false;
    return true;
}

bool isOneParagraphOfText(const std::string& html)
{
    return html.starts_with("<p>") && html.find("<em>") == std::string::npos &&
           html.find("<code>") == std::string::npos && html.find("<a ") == std::string::npos;
}

bool isNestedLinks(const std::string& html)
{
    return html.starts_with("<p><a href=\"u\"><a href=\"u\">") && html.ends_with("</a></a></p>");
}

bool isNestedQuotes(const std::string& html)
{
    return html.starts_with("<blockquote><blockquote>") && html.find("><p>x</p></") != std::string::npos &&
           html.ends_with("</blockquote></blockquote>");
}

bool isThreeHeadings(const std::string& html)
{
    return html == "<h1>x</h1>\n<h1>x</h1>\n<h1>x</h1>" || html == "<h1>x</h1><h1>x</h1><h1>x</h1>";
}

bool isNoTable(const std::string& html)
{
    return html.find("<table>") == std::string::npos;
}

bool isNestedList(const std::string& html)
{
    return html.starts_with("<ul><li>x<ul><li>x<ul>") && html.ends_with("</ul></li></ul>");
}

BENCHMARK_CAPTURE(markdownToHTML, document, document, hasEveryBlock)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, emphasisOpeners, emphasisOpeners, isOneParagraphOfText)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, unmatchedBrackets, unmatchedBrackets, isOneParagraphOfText)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, nestedLinks, nestedLinks, isNestedLinks)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, backtickRuns, backtickRuns, isOneParagraphOfText)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, nestedQuotes, nestedQuotes, isNestedQuotes)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, nestedList, nestedList, isNestedList)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, spacesBeforeClosingHashes, spacesBeforeClosingHashes, isThreeHeadings)
    ->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, spacesInTableSeparator, spacesInTableSeparator, isNoTable)->Apply(sizes);
BENCHMARK_CAPTURE(markdownToHTML, listStaircases, listStaircases, isNestedList)->Apply(sizes);

// cmark-gfm over the same document in a file: with the extensions for tables, strike-through and
// autolinks, which the dialect has, and without them. The time is the child's CPU time (user and
// system, from wait4), start-up included; the empty document shows what start-up alone costs.
void cmarkGfm(benchmark::State& state, bool extensions)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> arguments{"cmark-gfm"};
    if (extensions)
        arguments.insert(arguments.end(), {"-e", "table", "-e", "strikethrough", "-e", "autolink"});
    timeChildProgram(state, size == 0 ? std::string() : document(size), std::move(arguments),
                     "cmark-gfm is not installed (Debian package cmark-gfm) or failed: no comparison");
}

BENCHMARK_CAPTURE(cmarkGfm, gfmExtensions, true)->Arg(0)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(cmarkGfm, plain, false)->Arg(0)->Apply(sizes)->UseManualTime();

} // namespace
} // namespace brimla::bench
