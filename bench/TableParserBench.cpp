// The table parser on generated inputs of three sizes, to show the speed and that it grows linearly.
// Figures in docs/performance.md; bench/python_csv_baseline.py measures Python's csv.reader on the
// same spreadsheet text.

#include "TableBenchInputs.h"
#include "convert/html/HTMLTree.h"
#include "convert/table/TableParser.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace brimla::bench {
namespace {

enum class Expect { table, none };

// With BRIMLA_BENCH_INPUT_DIR set, the inputs are also written there (for the Python baseline).
void writeInput(const std::string& name, const std::string& text)
{
    if (const char* folder = std::getenv("BRIMLA_BENCH_INPUT_DIR"))
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << text;
}

// parse(text) on one input; an input that does not give the expected outcome is an error, so a fast
// "none" is never mistaken for a fast table.
void benchmarkParse(benchmark::State& state, std::string (*make)(std::size_t), const char* name,
                    Expect expect)
{
    const std::string text = make(static_cast<std::size_t>(state.range(0)));
    writeInput(std::string(name) + "-" + std::to_string(state.range(0)) + ".txt", text);
    if (TableParser::parse(text).has_value() != (expect == Expect::table)) {
        state.SkipWithError("unexpected outcome");
        return;
    }
    for (auto _ : state) {
        std::optional<ParsedTable> table = TableParser::parse(text);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void textSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

void htmlSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250'000)->Arg(500'000)->Arg(1'500'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(benchmarkParse, spreadsheetTSV, spreadsheetTSV, "spreadsheet", Expect::table)
    ->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, quotedCSV, quotedCSV, "quoted", Expect::table)->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, fixedWidthReport, fixedWidthReport, "report", Expect::table)
    ->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, prose, prose, "prose", Expect::none)->Apply(textSizes);

BENCHMARK_CAPTURE(benchmarkParse, oneLongLine, oneLongLine, "long-line", Expect::none)->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, pipeLines, pipeLines, "pipes", Expect::none)->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, separatorLikeLines, separatorLikeLines, "separator-like", Expect::none)
    ->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, manyQuotes, manyQuotes, "quotes", Expect::none)->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, manyTabs, manyTabs, "tabs", Expect::none)->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, manyColons, manyColons, "colons", Expect::table)->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, spacesBeforeColon, spacesBeforeColon, "spaces-colon", Expect::none)
    ->Apply(textSizes);
// The three long lines read as two columns of fixed width ("|-" and the letter).
BENCHMARK_CAPTURE(benchmarkParse, spacesInSeparator, spacesInSeparator, "spaces-separator", Expect::table)
    ->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, noBreakSpacesInSeparator, noBreakSpacesInSeparator, "nbsp-separator",
                  Expect::none)
    ->Apply(textSizes);
BENCHMARK_CAPTURE(benchmarkParse, shortLinesAndOneLongLine, shortLinesAndOneLongLine, "short-and-long",
                  Expect::table)
    ->Apply(textSizes);

// TableParser::table on a parsed page: what the parser itself costs.
void htmlTableInParsedPage(benchmark::State& state)
{
    const std::string html = htmlPage(static_cast<std::size_t>(state.range(0)));
    const HTMLDocument document = HTMLDocument::parse(html);
    if (!TableParser::table(document)) {
        state.SkipWithError("no table");
        return;
    }
    for (auto _ : state) {
        std::optional<ParsedTable> table = TableParser::table(document);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(htmlTableInParsedPage)->Apply(htmlSizes);

// The page parsed by libxml2 and then read: what a conversion of copied HTML costs in all.
void htmlParseAndTable(benchmark::State& state)
{
    const std::string html = htmlPage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::optional<ParsedTable> table = TableParser::table(HTMLDocument::parse(html));
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(htmlParseAndTable)->Apply(htmlSizes);

} // namespace
} // namespace brimla::bench
