// The main queue on Qt's event loop.

#include "adapters/x11/QtMainQueue.h"
#include "base/RepeatingTimer.h"
#include "support/DesktopSupport.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <string>

namespace brimla {
namespace {

using test::waitUntil;

TEST(QtMainQueueTest, RunsDelayedTasksInTimeOrderAndForgetsCancelledOnes)
{
    QtMainQueue queue;
    std::string ran;
    queue.postAfter(0.06, [&] { ran += "a"; });
    queue.postAfter(0.02, [&] { ran += "b"; });
    const auto cancelled = queue.postAfter(0.04, [&] { ran += "c"; });
    queue.cancel(cancelled);
    queue.post([&] { ran += "p"; });
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    test::spin(0.05);
    EXPECT_EQ(ran, "pba");

    // A finished task's id stays dead, although Qt hands its timer id out again.
    const auto finished = queue.postAfter(0, [&] { ran += "d"; });
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 4; }));
    queue.postAfter(0.01, [&] { ran += "e"; });
    queue.cancel(finished);
    EXPECT_TRUE(waitUntil([&] { return ran.size() == 5; }, 1.0));
    EXPECT_EQ(ran, "pbade");
}

// The clipboard is polled this way twice a second for as long as the application runs: a tick
// must not leave work behind that wakes the event loop a second time.
TEST(QtMainQueueTest, ARepeatingTickTakesOnePassOfTheEventLoop)
{
    QtMainQueue queue;
    QEventLoop loop;
    int passes = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&] { ++passes; });
    constexpr int ticks = 20;
    int ticked = 0;
    RepeatingTimer timer(queue, 0.01, [&] {
        if (++ticked == ticks)
            loop.quit();
    });
    loop.exec();
    ASSERT_EQ(ticked, ticks);
    // One pass per tick, and some slack for whatever else the display sends this process.
    EXPECT_LT(passes, ticks * 3 / 2) << passes << " passes for " << ticks << " ticks";
}

} // namespace
} // namespace brimla
