// The selection prompt's rules on answers that fail late: the hand matchers at three sizes, and the
// ICU patterns they replace, whose backtracking grows with the square of these answers, at sizes a
// hundred times smaller.

#include "base/Regex.h"
#include "selection/SelectionPromptRules.h"

#include <benchmark/benchmark.h>
#include <string>

namespace brimla::bench {
namespace {

std::string repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Opening brackets and no closing one: each is the start of a link the rest of the text is read for.
std::string openBrackets(std::size_t bytes)
{
    return repeated("[", bytes);
}

// Links whose parenthesis never closes: each "[a](" reads to the end for a ")".
std::string unclosedLinks(std::size_t bytes)
{
    return repeated("[a](", bytes);
}

// Prose lines with the patterns' characters where they make nothing: every line and every mark is
// looked at, and nothing matches.
std::string markedProse(std::size_t bytes)
{
    return repeated("a *b* c - d [e] (f) 1.5 > g | h\n", bytes);
}

void byHand(benchmark::State& state, std::string (*make)(std::size_t))
{
    const std::string answer = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bool formatted = SelectionPromptRules::looksLikeMarkdown(answer);
        benchmark::DoNotOptimize(formatted);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answer.size()));
}

// The inline pattern alone, as ICU runs it over the whole answer.
void byICU(benchmark::State& state, std::string (*make)(std::size_t))
{
    const Regex pattern(SelectionPromptRules::inlinePattern);
    const std::string answer = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bool formatted = pattern.search(answer).value_or(false);
        benchmark::DoNotOptimize(formatted);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answer.size()));
}

void handSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

void icuSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(2'500)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(byHand, openBrackets, openBrackets)->Apply(handSizes);
BENCHMARK_CAPTURE(byHand, unclosedLinks, unclosedLinks)->Apply(handSizes);
BENCHMARK_CAPTURE(byHand, markedProse, markedProse)->Apply(handSizes);
BENCHMARK_CAPTURE(byICU, openBrackets, openBrackets)->Apply(icuSizes);
BENCHMARK_CAPTURE(byICU, unclosedLinks, unclosedLinks)->Apply(icuSizes);
BENCHMARK_CAPTURE(byICU, markedProse, markedProse)->Apply(icuSizes);

} // namespace
} // namespace brimla::bench
