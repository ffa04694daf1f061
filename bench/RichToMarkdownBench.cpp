// HTML and RTF to Markdown on a generated document and on hostile shapes, each at three sizes to show
// linear growth: the HTML parse alone, parse and conversion, and the whole route `brimla convert`
// takes (Converter::convert, table detection included); pandoc (Debian package pandoc) converting the
// same documents to GitHub Markdown in the same run, for comparison. bench/markdown-vs-pandoc.sh adds
// whole-process timings of both. Figures in docs/performance.md.

#include "ChildProgramTime.h"
#include "RichBenchInputs.h"
#include "convert/Converter.h"
#include "convert/html/HTMLTree.h"
#include "convert/markdown/HTMLToMarkdown.h"
#include "convert/markdown/RTFToMarkdown.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

extern char** environ;

namespace brimla::bench {
namespace {

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

std::string input(const benchmark::State& state, MakeInput make)
{
    return make(static_cast<std::size_t>(state.range(0)));
}

// The document's Markdown has every construct, so that an input that stopped being what it is meant
// to be is an error rather than a fast figure. (Some hostile shapes have none: a merged table, say.)
bool expectedMarkdown(const std::string& markdown, bool document, bool fromHTML)
{
    if (!document)
        return true;
    for (const char* construct : {"**", "*", "`", "](https://example.com/sak/1", "- ", "| "}) {
        if (markdown.find(construct) == std::string::npos)
            return false;
    }
    if (!fromHTML)
        return true;
    for (const char* construct :
         {"## Del 1", "~~", "![Chart 1](chart-1.png)", "1. Første", "\n> ", "```", "---"}) {
        if (markdown.find(construct) == std::string::npos)
            return false;
    }
    return true;
}

void finish(benchmark::State& state, const std::string& source)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void htmlParse(benchmark::State& state, MakeInput make)
{
    const std::string html = input(state, make);
    for (auto _ : state) {
        HTMLDocument document = HTMLDocument::parse(html);
        benchmark::DoNotOptimize(document);
    }
    finish(state, html);
}

void htmlToMarkdown(benchmark::State& state, MakeInput make, bool document)
{
    const std::string html = input(state, make);
    if (!expectedMarkdown(HTMLToMarkdown::convert(HTMLDocument::parse(html)), document, true)) {
        state.SkipWithError("unexpected Markdown");
        return;
    }
    for (auto _ : state) {
        std::string markdown = HTMLToMarkdown::convert(HTMLDocument::parse(html));
        benchmark::DoNotOptimize(markdown);
    }
    finish(state, html);
}

void htmlConvert(benchmark::State& state, MakeInput make, bool document)
{
    ClipboardSnapshot snapshot;
    snapshot.html = input(state, make);
    const Conversion probe = Converter::convert(snapshot);
    if (!probe.markdown || !expectedMarkdown(*probe.markdown, document, true)) {
        state.SkipWithError("unexpected Markdown");
        return;
    }
    for (auto _ : state) {
        Conversion conversion = Converter::convert(snapshot);
        benchmark::DoNotOptimize(conversion);
    }
    finish(state, *snapshot.html);
}

void rtfToMarkdown(benchmark::State& state, MakeInput make, bool document)
{
    const std::string rtf = input(state, make);
    const auto markdownOf = [&rtf] {
        const auto text = RTFToMarkdown::load(std::string_view(rtf));
        return text ? RTFToMarkdown::convert(*text) : std::string();
    };
    if (!expectedMarkdown(markdownOf(), document, false)) {
        state.SkipWithError("unexpected Markdown");
        return;
    }
    for (auto _ : state) {
        std::string markdown = markdownOf();
        benchmark::DoNotOptimize(markdown);
    }
    finish(state, rtf);
}

void rtfConvert(benchmark::State& state, MakeInput make, bool document)
{
    ClipboardSnapshot snapshot;
    const std::string rtf = input(state, make);
    snapshot.rtf = Bytes(rtf.begin(), rtf.end());
    const Conversion probe = Converter::convert(snapshot);
    if (!probe.markdown || !expectedMarkdown(*probe.markdown, document, false)) {
        state.SkipWithError("unexpected Markdown");
        return;
    }
    for (auto _ : state) {
        Conversion conversion = Converter::convert(snapshot);
        benchmark::DoNotOptimize(conversion);
    }
    finish(state, rtf);
}

// pandoc over the same input in a file, to GitHub Markdown. The time is the child's CPU time (user
// and system, from wait4), start-up included; the empty input shows what start-up alone costs.
void pandoc(benchmark::State& state, const char* from, MakeInput make)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    timeChildProgram(state, size == 0 ? std::string() : make(size), {"pandoc", "-f", from, "-t", "gfm"},
                     "pandoc is not installed (Debian package pandoc) or failed: no comparison");
}

const bool registered = [] {
    for (const NamedInput& input : htmlInputs()) {
        const bool document = input.make == htmlDocument;
        const std::string name = input.name;
        benchmark::RegisterBenchmark(("htmlParse/" + name).c_str(), htmlParse, input.make)->Apply(sizes);
        benchmark::RegisterBenchmark(("htmlToMarkdown/" + name).c_str(), htmlToMarkdown, input.make, document)
            ->Apply(sizes);
        benchmark::RegisterBenchmark(("htmlConvert/" + name).c_str(), htmlConvert, input.make, document)
            ->Apply(sizes);
    }
    for (const NamedInput& input : rtfInputs()) {
        const bool document = input.make == rtfDocument;
        const std::string name = input.name;
        benchmark::RegisterBenchmark(("rtfToMarkdown/" + name).c_str(), rtfToMarkdown, input.make, document)
            ->Apply(sizes);
        benchmark::RegisterBenchmark(("rtfConvert/" + name).c_str(), rtfConvert, input.make, document)
            ->Apply(sizes);
    }
    benchmark::RegisterBenchmark("pandocHTML/document", pandoc, "html", htmlDocument)
        ->Arg(0)
        ->Apply(sizes)
        ->UseManualTime();
    benchmark::RegisterBenchmark("pandocRTF/document", pandoc, "rtf", rtfDocument)
        ->Arg(0)
        ->Apply(sizes)
        ->UseManualTime();
    return true;
}();

} // namespace
} // namespace brimla::bench
