/*
 * Benchmarks the clipboard monitor on a copy of a store with 10,000 items, driven by fakes and a
 * manual clock and queue. One benchmark measures an unchanged poll and counts its allocations. The
 * other times trimming the history after records are inserted past the limit.
 */
#include "AllocationCounter.h"
#include "BenchStores.h"
#include "adapters/fake/FakePasteboard.h"
#include "adapters/fake/FakeWorkspace.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "base/ManualMainQueue.h"
#include "history/ClipboardMonitor.h"

#include <benchmark/benchmark.h>

namespace brimla::bench {
namespace {

// Members are constructed in declaration order, and later ones take earlier ones: the queue takes
// the clock, the workspace takes the queue, and the monitor takes all of them. The order must stay
// as it is.
struct MonitorRig {
    ManualClock clock;
    ManualMainQueue queue{clock};
    FakePasteboard pasteboard;
    FakeWorkspace workspace{queue};
    MemoryUserSettings settings;
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
};

// A poll with no change: the cost paid twice a second all day.
void idleCheck(benchmark::State& state)
{
    MonitorRig rig;
    auto store = openCopyOfStoreWithItems(10'000);
    rig.monitor.setStore(store.get());
    rig.pasteboard.writeTextFromOtherApp("already seen");
    rig.monitor.start();
    const std::uint64_t before = allocationCount();
    for (auto _ : state)
        rig.monitor.check();
    // kAvgIterations divides the allocations made across the whole loop by the iteration count,
    // giving allocations per check.
    state.counters["allocations/check"] = benchmark::Counter(static_cast<double>(allocationCount() - before),
                                                             benchmark::Counter::kAvgIterations);
}
BENCHMARK(idleCheck);

// Trimming the history after a new record when `range(0)` records are beyond the limit.
void enforceLimit(benchmark::State& state)
{
    const auto excess = static_cast<std::size_t>(state.range(0));
    MonitorRig rig;
    auto store = openCopyOfStoreWithItems(10'000);
    rig.monitor.setStore(store.get());
    // The limit equals the store's 10,000 items, so each record inserted below puts the history
    // one over it.
    const auto limit = static_cast<std::int64_t>(10'000);
    if (!rig.settings.setValue("maxHistoryItems", limit).ok())
        state.SkipWithError("cannot set the history limit");
    double seconds = 1'800'000'000.0;
    for (auto _ : state) {
        // Inserting and saving the excess are left out of the timing, so only enforceLimit is
        // measured.
        state.PauseTiming();
        for (std::size_t i = 0; i < excess; ++i) {
            ClipboardItem item;
            item.id = UUID::random();
            item.textContent = "over the limit " + std::to_string(seconds);
            item.createdAt = timeFromSecondsSince1970(seconds += 1.0);
            store->insert(item);
        }
        if (!store->save().ok())
            state.SkipWithError("save failed");
        state.ResumeTiming();
        rig.monitor.enforceLimit();
    }
}
BENCHMARK(enforceLimit)->Arg(1)->Arg(1'000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace brimla::bench
