// AIStructurer::validate on a model's 1,000-cell answer and the 20,000-character report it was taken
// from, and its parts measured one by one. Figures in docs/performance.md.

#include "AIBenchInputs.h"
#include "ai/AIStructurer.h"
#include "ai/UnicodeMatch.h"
#include "base/Text.h"

#include <benchmark/benchmark.h>
#include <string>
#include <variant>
#include <vector>

namespace brimla::bench {
namespace {

constexpr std::size_t reportRows = 200;

const Report& input()
{
    static const Report made = report(AIStructurer::maxCharacters, reportRows);
    return made;
}

const ParsedTable& answerTable()
{
    static const AIStructurer::Validation validation = AIStructurer::validate(input().answer, std::nullopt);
    const auto* table = std::get_if<ParsedTable>(&validation);
    require(table != nullptr && table->rows().size() == input().rows && table->width() == input().columns,
            "the answer is not a table of the report's rows");
    return *table;
}

void countInputs(benchmark::State& state, const std::string& answer)
{
    const Report& report = input();
    const std::size_t cells = report.rows * report.columns;
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["source_characters"] = static_cast<double>(text::graphemeCount(report.source));
    state.counters["source_bytes"] = static_cast<double>(report.source.size());
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells));
}

// The answer as it should be: every cell is in the source, some only after white space is collapsed or
// in another but canonically equivalent spelling.
void validateCopiedAnswer(benchmark::State& state)
{
    const Report& report = input();
    require(text::graphemeCount(report.source) <= AIStructurer::maxCharacters, "the source is too long");
    require(AIStructurer::validate(report.answer, report.source) == AIStructurer::Validation(answerTable()),
            "the copied answer is not accepted as it is");
    require(report.source.find("Zürich") == std::string::npos &&
                report.answer.find("Zürich") != std::string::npos,
            "no cell needs canonical matching");
    require(report.source.find("resten kommer") == std::string::npos &&
                report.answer.find("resten kommer") != std::string::npos,
            "no cell needs white space collapsed");
    for (auto _ : state) {
        AIStructurer::Validation validation = AIStructurer::validate(report.answer, report.source);
        benchmark::DoNotOptimize(validation);
    }
    countInputs(state, input().answer);
}
BENCHMARK(validateCopiedAnswer)->Unit(benchmark::kMillisecond);

// Every third amount rewritten (67 of 1,000 cells, over the 5 % allowed): those cells are searched
// through the whole source in vain.
void validateNormalisedAnswer(benchmark::State& state)
{
    const Report& report = input();
    require(std::holds_alternative<AIStructurer::Mismatch>(
                AIStructurer::validate(report.normalisedAnswer, report.source)),
            "the normalised answer is not a mismatch");
    for (auto _ : state) {
        AIStructurer::Validation validation = AIStructurer::validate(report.normalisedAnswer, report.source);
        benchmark::DoNotOptimize(validation);
    }
    countInputs(state, report.normalisedAnswer);
}
BENCHMARK(validateNormalisedAnswer)->Unit(benchmark::kMillisecond);

// The parts of validateCopiedAnswer: reading the JSON into a table (what a picture's answer costs),
// preparing the source, and looking up the cells in it.
void validateWithoutSource(benchmark::State& state)
{
    const Report& report = input();
    answerTable();
    for (auto _ : state) {
        AIStructurer::Validation validation = AIStructurer::validate(report.answer, std::nullopt);
        benchmark::DoNotOptimize(validation);
    }
    countInputs(state, input().answer);
}
BENCHMARK(validateWithoutSource)->Unit(benchmark::kMillisecond);

void prepareSource(benchmark::State& state)
{
    const Report& report = input();
    for (auto _ : state) {
        const CanonicalText source(AIStructurer::collapse(report.source));
        benchmark::DoNotOptimize(&source);
    }
}
BENCHMARK(prepareSource)->Unit(benchmark::kMillisecond);

void lookUpCells(benchmark::State& state)
{
    const CanonicalText source(AIStructurer::collapse(input().source));
    const ParsedTable& table = answerTable();
    const auto found = [&] {
        std::size_t count = 0;
        for (const ParsedTable::Row& row : table.rows()) {
            for (const std::string& cell : row)
                count += source.contains(AIStructurer::collapse(cell)) ? 1 : 0;
        }
        return count;
    };
    require(found() == input().rows * input().columns, "not every cell is found in the source");
    for (auto _ : state) {
        std::size_t count = found();
        benchmark::DoNotOptimize(count);
    }
    countInputs(state, input().answer);
}
BENCHMARK(lookUpCells)->Unit(benchmark::kMillisecond);

// lookUpCells without normalising each cell: the substring searches alone.
void findCells(benchmark::State& state)
{
    const std::string source = canonicalForm(AIStructurer::collapse(input().source));
    std::vector<std::string> cells;
    for (const ParsedTable::Row& row : answerTable().rows()) {
        for (const std::string& cell : row)
            cells.push_back(canonicalForm(AIStructurer::collapse(cell)));
    }
    const auto found = [&] {
        std::size_t count = 0;
        for (const std::string& cell : cells)
            count += source.find(cell) != std::string::npos ? 1 : 0;
        return count;
    };
    require(found() == cells.size(), "not every cell is found in the source");
    for (auto _ : state) {
        std::size_t count = found();
        benchmark::DoNotOptimize(count);
    }
    countInputs(state, input().answer);
}
BENCHMARK(findCells)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brimla::bench
