// store-writer: records items in a history store as fast as it can, for the crash test, which
// kills it at random moments.
//
//   store-writer FOLDER SEED
//
// Opens FOLDER's store as the application does, then loops: inserts an item whose every field is
// made from its id (so that a reader can tell whole from damaged), saves, and only then prints
// "saved ID"; every fifth round it also deletes the oldest item it saved, printing "removing ID"
// before that save. Runs until killed.

#include "base/Clock.h"
#include "history/HistoryStore.h"
#include "history/StoreOpening.h"
#include "support/CrashTestItem.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    using namespace brimla;
    if (argc != 3) {
        std::fputs("usage: store-writer FOLDER SEED\n", stderr);
        return 2;
    }
    SystemClock clock;
    StoreOpening opened = openStoreSettingAside(argv[1], clock);
    if (!opened.store) {
        std::fprintf(stderr, "store-writer: %s\n", opened.store.error().description.c_str());
        return 1;
    }
    std::unique_ptr<HistoryStore> store = std::move(opened.store).value();
    std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    std::deque<UUID> saved;
    // A failed save keeps its changes for the next one: they are told of once one succeeds.
    std::vector<UUID> toSave;
    for (unsigned round = 1;; ++round) {
        const ClipboardItem item = test::crashTestItem(UUID::random(), random() % 3, clock.now());
        store->insert(item);
        toSave.push_back(item.id);
        if (round % 5 == 0 && !saved.empty()) {
            // Told before the save: the kill may come between its end and the next line.
            std::printf("removing %s\n", saved.front().toString().c_str());
            std::fflush(stdout);
            store->remove(saved.front());
            saved.pop_front();
        }
        if (!store->save().ok())
            continue;
        for (const UUID& id : toSave) {
            saved.push_back(id);
            std::printf("saved %s\n", id.toString().c_str());
        }
        toSave.clear();
        std::fflush(stdout);
    }
}
