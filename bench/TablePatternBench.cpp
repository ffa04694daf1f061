// The table parser's line patterns on lines that open with a long run of white space and fail late:
// the hand matchers at three sizes, and the ICU patterns they replace, which backtrack over the run
// in time quadratic in it, at sizes a thousand times smaller.

#include "base/Regex.h"
#include "convert/table/TableParserDetail.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <string>

namespace brimla::bench {
namespace {

using namespace table_parser_detail;

// N white-space characters, then what makes the line fail late.
std::string spacesThenColon(std::size_t spaces)
{
    return std::string(spaces, ' ') + ": ";
}

// The same run before a key that holds a TAB: the matcher reads the whole key before it fails.
std::string spacesThenTabbedKey(std::size_t spaces)
{
    return std::string(spaces, ' ') + "a\tb: v";
}

std::string separatorWithSpaces(std::size_t spaces)
{
    std::string line = "|-";
    for (std::size_t i = 0; i < spaces; ++i)
        line += "\u00a0";
    return line + "\u00e9";
}

void keyValueByHand(benchmark::State& state, std::string (*make)(std::size_t))
{
    const std::string line = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::optional<KeyValueLine> match = keyValueLine(line);
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void separatorByHand(benchmark::State& state)
{
    const std::string line = separatorWithSpaces(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bool match = isSeparatorLine(line);
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

// ICU may give up on a long line (its backtracking stack): that counts as no match, as it did.
void byICU(benchmark::State& state, std::string_view pattern, std::string (*make)(std::size_t))
{
    const Regex regex(pattern);
    const std::string line = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bool match = false;
        try {
            match = regex.search(line).value();
        } catch (const std::exception&) {
        }
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void handSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

void icuSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250)->Arg(500)->Arg(1'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(keyValueByHand, spacesThenColon, spacesThenColon)->Apply(handSizes);
BENCHMARK_CAPTURE(keyValueByHand, spacesThenTabbedKey, spacesThenTabbedKey)->Apply(handSizes);
BENCHMARK(separatorByHand)->Apply(handSizes);
BENCHMARK_CAPTURE(byICU, keyValue, keyValueLinePattern, spacesThenColon)->Apply(icuSizes);
BENCHMARK_CAPTURE(byICU, keyValueTabbedKey, keyValueLinePattern, spacesThenTabbedKey)->Apply(icuSizes);
BENCHMARK_CAPTURE(byICU, separator, separatorLinePattern, separatorWithSpaces)->Apply(icuSizes);

} // namespace
} // namespace brimla::bench
