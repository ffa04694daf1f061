// The store under SIGKILL: a writer process records items and is killed at random moments, again
// and again, on the same store. Every item whose save had returned must be there, whole, and the
// store must open without being set aside.

#include "history/HistoryStore.h"
#include "history/StoreOpening.h"
#include "support/CrashTestItem.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brimla {
namespace {

// Starts the writer with its output in `output`, lets it run for `runFor`, and kills it.
void runAndKill(const std::filesystem::path& folder, unsigned seed, const std::filesystem::path& output,
                std::chrono::milliseconds runFor)
{
    const std::string program = test::builtProgram("tests/store-writer");
    const std::string seedText = std::to_string(seed);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        execl(program.c_str(), program.c_str(), folder.c_str(), seedText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(runFor);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << test::readFile(output);
}

TEST(StoreCrashTest, NoSavedItemIsLostWhenTheWriterIsKilled)
{
    test::TempDir home;
    const std::filesystem::path folder = home / "store";
    std::mt19937 random(20261213);
    std::map<std::string, bool> saved; // id → still expected (no removal begun)
    std::size_t checked = 0;
    constexpr int runs = 40;
    for (int run = 0; run < runs; ++run) {
        const auto output = home / ("run-" + std::to_string(run) + ".txt");
        runAndKill(folder, random(), output, std::chrono::milliseconds(20 + random() % 250));
        // Only whole lines count: the kill may cut the last one.
        std::istringstream lines(test::readFile(output));
        for (std::string line; std::getline(lines, line);) {
            if (lines.eof())
                break; // no newline after it
            if (line.rfind("saved ", 0) == 0)
                saved[line.substr(6)] = true;
            else if (line.rfind("removing ", 0) == 0)
                saved[line.substr(9)] = false; // gone or not, depending on where the kill came
        }

        SystemClock clock;
        StoreOpening opened = openStoreSettingAside(folder, clock);
        ASSERT_TRUE(opened.store) << opened.store.error().description;
        ASSERT_FALSE(opened.state.resetBackupName) << "the store was set aside after run " << run;
        if (run % 10 != 9)
            continue; // every item is looked at every tenth run
        std::unique_ptr<HistoryStore> store = std::move(opened.store).value();
        for (const auto& [id, expected] : saved) {
            if (!expected)
                continue;
            const auto found = store->item(UUID::parse(id).value());
            ASSERT_TRUE(found) << found.error().description;
            ASSERT_TRUE(found.value().has_value()) << "lost after run " << run << ": " << id;
            EXPECT_TRUE(test::isWholeCrashTestItem(*found.value()))
                << "damaged after run " << run << ": " << id;
            ++checked;
        }
    }
    EXPECT_GT(saved.size(), static_cast<std::size_t>(runs)) << "the writer saved next to nothing";
    EXPECT_GT(checked, 0u);
    RecordProperty("itemsChecked", static_cast<int>(checked));
}

} // namespace
} // namespace brimla
