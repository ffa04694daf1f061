#include "base/ManualMainQueue.h"

#include "base/RepeatingTimer.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brimla {
namespace {

class ManualMainQueueTest : public ::testing::Test {
protected:
    // Seconds since the clock's start.
    double elapsed() const { return std::chrono::duration<double>(clock.now() - start).count(); }
    // A task that records "<name>@<milliseconds since the start>" when it runs.
    MainQueue::Task record(std::string name)
    {
        return [this, name = std::move(name)] {
            log.push_back(name + "@" + std::to_string(static_cast<int>(elapsed() * 1000 + 0.5)));
        };
    }

    ManualClock clock;
    const SystemTime start = clock.now();
    ManualMainQueue queue{clock};
    std::vector<std::string> log;
};

TEST_F(ManualMainQueueTest, PostedTasksRunInOrderOnlyWhenPumped)
{
    queue.post(record("a"));
    queue.post(record("b"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(queue.pendingCount(), 2u);

    EXPECT_EQ(queue.runPending(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@0"}));
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.runPending(), 0u);
}

TEST_F(ManualMainQueueTest, RunPendingIncludesTasksPostedForNowButNotLater)
{
    queue.post([this] {
        queue.post(record("posted"));
        queue.postAfter(0, record("zero delay"));
        queue.postAfter(1, record("later"));
    });
    EXPECT_EQ(queue.runPending(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"posted@0", "zero delay@0"}));
    EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST_F(ManualMainQueueTest, AdvanceStopsAtEachDeadlineInOrder)
{
    queue.postAfter(2, record("two"));
    queue.postAfter(1, record("one"));
    queue.postAfter(1, record("one again")); // equal deadlines keep posting order
    queue.postAfter(5, record("five"));
    queue.postAfter(0.25, [this] {
        record("quarter")();
        queue.postAfter(0.5, record("chained")); // at 0.75, before "one"
        queue.post(record("posted"));            // now, after anything already due
    });

    queue.advance(3);
    EXPECT_EQ(log, (std::vector<std::string>{"quarter@250", "posted@250", "chained@750", "one@1000",
                                             "one again@1000", "two@2000"}));
    EXPECT_EQ(elapsed(), 3.0);
    EXPECT_EQ(queue.pendingCount(), 1u);

    queue.advance(2);
    EXPECT_EQ(log.back(), "five@5000");
}

TEST_F(ManualMainQueueTest, AdvanceRunsTasksAlreadyDueWithoutTurningTheClockBack)
{
    queue.postAfter(1, record("timer"));
    queue.post(record("posted"));
    clock.advance(2); // time moved on without the queue running
    queue.advance(0.5);
    // Overdue tasks run at once, in deadline order, before the clock moves on.
    EXPECT_EQ(log, (std::vector<std::string>{"posted@2000", "timer@2000"}));
    EXPECT_EQ(elapsed(), 2.5);
}

TEST_F(ManualMainQueueTest, CancelledTasksNeverRun)
{
    const MainQueue::TimerID first = queue.postAfter(1, record("first"));
    const MainQueue::TimerID second = queue.postAfter(2, record("second"));
    queue.postAfter(1.5, [this, second] { queue.cancel(second); });
    queue.cancel(first);
    queue.cancel(first); // twice is harmless
    queue.cancel(12345); // unknown too

    queue.advance(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(ManualMainQueueTest, AcceptsPostsFromOtherThreads)
{
    EXPECT_TRUE(queue.isMainThread());
    bool otherIsMain = true;
    std::thread poster([&] {
        otherIsMain = queue.isMainThread();
        for (int i = 0; i < 100; ++i)
            queue.post(record("x"));
    });
    poster.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_EQ(queue.runPending(), 100u);
}

TEST_F(ManualMainQueueTest, RepeatingTimerTicksEveryInterval)
{
    {
        const RepeatingTimer timer(queue, 0.5, record("tick"));
        queue.advance(1.6);
        EXPECT_EQ(log, (std::vector<std::string>{"tick@500", "tick@1000", "tick@1500"}));
        EXPECT_EQ(queue.pendingCount(), 1u);
    }
    EXPECT_EQ(queue.pendingCount(), 0u);
    queue.advance(5);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(ManualMainQueueTest, RepeatingTimerMayStopOrDestroyItselfFromItsTick)
{
    std::optional<RepeatingTimer> destroyed;
    int destroyedTicks = 0;
    // The tick reads its own captured state after destroying the timer that holds it.
    destroyed.emplace(queue, 1, [&, label = std::string(100, 'd')] {
        if (++destroyedTicks == 2)
            destroyed.reset();
        log.push_back(label);
    });

    std::optional<RepeatingTimer> stopped;
    int stoppedTicks = 0;
    stopped.emplace(queue, 1, [&] {
        if (++stoppedTicks == 3)
            stopped->stop();
    });

    queue.advance(10);
    EXPECT_EQ(destroyedTicks, 2);
    EXPECT_EQ(log, (std::vector<std::string>(2, std::string(100, 'd'))));
    EXPECT_EQ(stoppedTicks, 3);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(ManualMainQueueTest, RepeatingTimerNeedsAPositiveInterval)
{
    EXPECT_THROW(RepeatingTimer(queue, 0, [] {}), std::invalid_argument);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

} // namespace
} // namespace brimla
