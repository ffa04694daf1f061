#include "base/Log.h"

#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace brimla {
namespace {

TEST(LogTest, FormatsAndPassesLevelAndCategory)
{
    test::CapturingLogSink sink;
    const Logger logger("store");
    logger.debug("opened %d items from %s", 3, "history.db");
    logger.info("%.1f%% full", 12.5);
    logger.error("%s", "");

    ASSERT_EQ(sink.lines().size(), 3u);
    EXPECT_EQ(sink.lines()[0].level, LogLevel::debug);
    EXPECT_EQ(sink.lines()[1].level, LogLevel::info);
    EXPECT_EQ(sink.lines()[2].level, LogLevel::error);
    EXPECT_TRUE(sink.contains("store", "opened 3 items from history.db"));
    EXPECT_TRUE(sink.contains("store", "12.5% full"));
    EXPECT_TRUE(sink.contains("store", ""));
}

TEST(LogTest, KeepsLongMessagesWhole)
{
    test::CapturingLogSink sink;
    const std::string longText(10000, 'x');
    Logger("monitor").info("<%s>", longText.c_str());
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].message, "<" + longText + ">");
}

TEST(LogTest, SetSinkReturnsThePreviousSink)
{
    test::CapturingLogSink outer;
    {
        test::CapturingLogSink inner;
        Logger("a").info("inner");
        EXPECT_EQ(inner.lines().size(), 1u);
    }
    Logger("a").info("outer");
    EXPECT_EQ(outer.lines().size(), 1u);
    EXPECT_TRUE(outer.contains("a", "outer"));

    // nullptr stands for the system log, both going in and coming out.
    EXPECT_EQ(logging::setSink(nullptr), &outer);
    EXPECT_EQ(logging::setSink(&outer), nullptr);
}

TEST(LogTest, LinesFromSeveralThreadsAllArrive)
{
    test::CapturingLogSink sink; // not thread-safe itself: the logger must serialise writes
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const Logger logger("thread" + std::to_string(t));
            for (int i = 0; i < 500; ++i)
                logger.info("line %d", i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    ASSERT_EQ(sink.lines().size(), 2000u);
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(sink.contains("thread" + std::to_string(t), "line 0"));
        EXPECT_TRUE(sink.contains("thread" + std::to_string(t), "line 499"));
    }
}

} // namespace
} // namespace brimla
