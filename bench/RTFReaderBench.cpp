// The RTF reader on a generated document in the shape word processors write, and on hostile
// inputs, each at three sizes to show that the work grows linearly. Figures in docs/performance.md.

#include "RichBenchInputs.h"
#include "convert/rich/RTFReader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

namespace brimla::bench {
namespace {

// Reads once untimed first, so an input the reader returns nothing or empty text for is skipped
// with an error rather than reported as a fast figure.
void benchmarkRead(benchmark::State& state, std::string (*make)(std::size_t))
{
    const std::string rtf = make(static_cast<std::size_t>(state.range(0)));
    const auto probe = rich::readRTF(rtf);
    if (!probe || probe->empty()) {
        state.SkipWithError("nothing read");
        return;
    }
    // Counters come from that untimed read: paragraphs as the count of newlines in the text, and
    // runs as the number of runs.
    state.counters["paragraphs"] =
        static_cast<double>(std::count(probe->string().begin(), probe->string().end(), '\n'));
    state.counters["runs"] = static_cast<double>(probe->runs().size());
    // The input is built once outside the loop, so only readRTF is timed.
    for (auto _ : state) {
        auto text = rich::readRTF(rtf);
        benchmark::DoNotOptimize(text);
    }
    // Throughput is iterations times input size: 10 iterations of 500,000 bytes report 5,000,000
    // bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    // Each size doubles the last, so linear work should roughly double the time.
    benchmark->Arg(500'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(benchmarkRead, document, rtfDocument)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, nestedGroups, rtfNestedGroups)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, unicodeEscapes, rtfUnicodeEscapes)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, withoutBraces, rtfWithoutBraces)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, picture, rtfPicture)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, manyLists, rtfManyLists)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, mergedRow, rtfMergedRow)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, repeatedRows, rtfRepeatedRows)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, verticalMerge, rtfVerticalMerge)->Apply(sizes);

} // namespace
} // namespace brimla::bench
