#include "BenchStores.h"

#include <benchmark/benchmark.h>

namespace brimla::bench {
namespace {

// One new text item inserted and saved, as the monitor does for each copy.
void insertAndSaveOneTextItem(benchmark::State& state)
{
    auto store = openCopyOfStoreWithItems(static_cast<std::size_t>(state.range(0)));
    double seconds = 1'800'000'000.0;
    for (auto _ : state) {
        ClipboardItem item;
        item.id = UUID::random();
        item.textContent = "a freshly copied line of text " + std::to_string(seconds);
        item.sourceAppName = "Text Editor";
        item.createdAt = timeFromSecondsSince1970(seconds += 1.0);
        store->insert(item);
        if (!store->save().ok())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(insertAndSaveOneTextItem)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The picker's and the history window's first page.
void newestHundred(benchmark::State& state)
{
    auto store = openCopyOfStoreWithItems(static_cast<std::size_t>(state.range(0)));
    FetchDescriptor newest;
    newest.newestFirst = true;
    newest.limit = 100;
    for (auto _ : state) {
        auto items = store->fetch(newest);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(newestHundred)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Looking up an equal text, as every copy of text does.
void findEqualText(benchmark::State& state)
{
    auto store = openCopyOfStoreWithItems(100'000);
    FetchDescriptor sameText;
    sameText.textContentEquals = "a text that is not in the history";
    sameText.limit = 1;
    for (auto _ : state) {
        auto items = store->fetch(sameText);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(findEqualText)->Unit(benchmark::kMicrosecond);

// A search over the whole history, by text and by application, ignoring case.
void searchWholeHistory(benchmark::State& state)
{
    auto store = openCopyOfStoreWithItems(100'000);
    FetchDescriptor matching;
    matching.newestFirst = true;
    matching.matchingSearch = state.range(0) ? "KØBENHAVN 99" : "deadline 99";
    std::size_t matches = 0;
    for (auto _ : state)
        matches = store->fetch(matching)->size();
    state.counters["matches"] = static_cast<double>(matches);
}
// 0: an ASCII needle; 1: a needle that needs full case folding.
BENCHMARK(searchWholeHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One search keystroke in the history window: the first page of matches, newest first.
void searchFirstPage(benchmark::State& state)
{
    static const char* const needles[] = {"deadline 123", "meeting", "ta", "zq"};
    auto store = openCopyOfStoreWithItems(static_cast<std::size_t>(state.range(1)));
    FetchDescriptor matching;
    matching.newestFirst = true;
    matching.limit = 100;
    matching.matchingSearch = needles[state.range(0)];
    std::size_t matches = 0;
    for (auto _ : state)
        matches = store->fetch(matching)->size();
    state.counters["matches"] = static_cast<double>(matches);
}
// Needles: 0 rare, 1 common (in most items), 2 common and too short for the index, 3 short and
// in no item.
BENCHMARK(searchFirstPage)
    ->ArgsProduct({{0, 1, 2, 3}, {1'000, 10'000, 100'000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brimla::bench
