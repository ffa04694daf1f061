/*
 * Tests WorkerTaskRunner. Work passed to run executes on a BackgroundWorkers thread and returns a
 * continuation, which is posted to a ManualMainQueue and runs only when the test calls runPending.
 * Journal records each note and the id of the thread that wrote it, all under one mutex. Its gate
 * lets a test hold the first task so that later tasks queue up behind it. waitForPosts polls the
 * queue so the test can wait for posts made from worker threads. Each test builds its own workers
 * and runner, and the fixture gives each test a fresh clock, queue and journal.
 */
#include "base/TaskRunner.h"

#include "base/BackgroundWorkers.h"
#include "base/Clock.h"
#include "base/ManualMainQueue.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brimla {
namespace {

// What the work on the worker threads did, and a gate that holds it until the test opens it.
class Journal {
public:
    // Records the entry and the calling thread's id together, then wakes every waiter:
    // waitForEntries callers and threads at the gate alike. A thread that notes twice is stored
    // once in the set, so threadCount is the number of distinct threads.
    void note(const std::string& entry)
    {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
        m_threads.insert(std::this_thread::get_id());
        m_changed.notify_all();
    }
    // The predicate form re-checks m_open after every wake. A note from another thread, or a
    // spurious wake, therefore never lets the caller through before openGate.
    void waitAtGate()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    // The flag is set under the lock before notifying, so a waiter that checks m_open just before
    // it sleeps cannot miss the opening.
    void openGate()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns false if fewer than count entries arrive within ten seconds, so a hung worker fails
    // the test instead of hanging it. The tests wrap the call in ASSERT_TRUE.
    bool waitForEntries(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_entries.size() >= count; });
    }
    // Returns a copy taken under the lock, so the caller can compare it while workers go on
    // writing.
    std::vector<std::string> entries() const
    {
        const std::lock_guard lock(m_mutex);
        return m_entries;
    }
    std::size_t threadCount() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads.size();
    }

private:
    // Mutable so that the const readers entries and threadCount can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
    std::set<std::thread::id> m_threads;
    // Starts closed, and nothing closes it again, so one openGate releases every present and later
    // waiter for the rest of the test.
    bool m_open = false;
};

// The queue's tasks arrive from the workers; waits until `count` are there.
bool waitForPosts(const ManualMainQueue& queue, std::size_t count)
{
    // Polls pendingCount, yielding between checks, against a ten-second steady-clock deadline. It
    // returns false on timeout rather than spinning forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queue.pendingCount() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class TaskRunnerTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared after clock, so by the language's member order clock is already constructed when
    // queue receives it.
    ManualMainQueue queue{clock};
    Journal journal;
};

// Checks three things in order: the continuation has not run once it is posted, serving the queue
// runs exactly one task, and the work ran off the main thread while the continuation ran on it.
TEST_F(TaskRunnerTest, continuationRunsOnTheMainQueueOnlyWhenItIsServed)
{
    BackgroundWorkers workers;
    WorkerTaskRunner runner(workers, queue);
    // Starts true, so the later EXPECT_FALSE passes only if the work really recorded that it was
    // off the main thread.
    bool workOnMain = true;
    std::vector<bool> continuationsOnMain;
    runner.run([&]() -> TaskRunner::Continuation {
        workOnMain = queue.isMainThread();
        return [&] { continuationsOnMain.push_back(queue.isMainThread()); };
    });
    ASSERT_TRUE(waitForPosts(queue, 1));
    EXPECT_TRUE(continuationsOnMain.empty()) << "ran before the main queue was served";
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_FALSE(workOnMain);
    EXPECT_EQ(continuationsOnMain, std::vector<bool>{true});
}

// With a single worker thread, five tasks must run in submission order on that one thread, and
// their continuations must land in the same order.
TEST_F(TaskRunnerTest, oneThreadRunsTheWorkInOrderOnThatThreadAlone)
{
    BackgroundWorkers worker(1);
    WorkerTaskRunner runner(worker, queue);
    std::vector<std::string> landed;
    runner.run([&]() -> TaskRunner::Continuation {
        journal.waitAtGate(); // the rest queue up behind it meanwhile
        journal.note("a");
        return [&] { landed.push_back("a"); };
    });
    // name is captured by value in both lambdas because each loop copy ends with its iteration,
    // long before the work or the continuation runs.
    for (const std::string name : {"b", "c", "d", "e"})
        runner.run([&, name]() -> TaskRunner::Continuation {
            journal.note(name);
            return [&, name] { landed.push_back(name); };
        });
    journal.openGate();
    ASSERT_TRUE(journal.waitForEntries(5));
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // One distinct thread id across all five notes, and the pool itself reports one thread.
    EXPECT_EQ(journal.threadCount(), 1u);
    EXPECT_EQ(worker.threadCount(), 1u);
    // Each continuation is posted after its work returns, so the test waits for all five posts
    // before one runPending serves them together.
    ASSERT_TRUE(waitForPosts(queue, 5));
    queue.runPending();
    EXPECT_EQ(landed, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// A shutdown that starts while the first task is held at the gate must wait for that task, must
// not run the second task queued behind it, and must ignore work submitted afterwards.
TEST_F(TaskRunnerTest, shutdownWaitsForRunningWorkAndDeliversNothingMore)
{
    BackgroundWorkers worker(1);
    WorkerTaskRunner runner(worker, queue);
    bool landed = false;
    runner.run([&]() -> TaskRunner::Continuation {
        journal.note("running");
        journal.waitAtGate();
        journal.note("finished");
        return [&] { landed = true; };
    });
    runner.run([&]() -> TaskRunner::Continuation {
        journal.note("waiting work ran");
        return [&] { landed = true; };
    });
    // Waiting for "running" puts the first task inside the gate before shutdown begins.
    ASSERT_TRUE(journal.waitForEntries(1));
    // shutdown blocks until the running work finishes, so it runs on its own thread while this
    // thread opens the gate.
    std::thread stopper([&] { worker.shutdown(); });
    // Spins until shutdown has raised the stopping flag. Opening the gate any earlier could let
    // the worker finish the first task and pick up the second before shutdown takes effect.
    while (!worker.stopping().load())
        std::this_thread::yield();
    journal.openGate();
    stopper.join(); // returns once the running work has finished
    // Only the first task's two notes appear; the second task, queued before shutdown, never ran.
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"running", "finished"}));
    runner.run([&]() -> TaskRunner::Continuation {
        journal.note("work after shutdown ran");
        return [&] { landed = true; };
    });
    // Zero tasks to serve: neither the first task's continuation nor anything from the late run
    // reached the main queue.
    EXPECT_EQ(queue.runPending(), 0u);
    EXPECT_FALSE(landed);
    // Still two entries at this point, so the work submitted after shutdown has not run.
    EXPECT_EQ(journal.entries().size(), 2u);
}

} // namespace
} // namespace brimla
