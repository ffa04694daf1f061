/*
 * Feeds mouse and key events to SelectionTracker and records what reaches its onComplete and
 * onCancel callbacks. A drag's rectangle is normalised from the press point and the last drag
 * point. A release completes only when both sides exceed five points and cancels otherwise. The
 * tests also cover Escape, a fresh press that starts over, and a callback that destroys the
 * tracker.
 */
#include "overlay/SelectionTracker.h"

#include "platform/KeyEvents.h"
#include "support/GeometryPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace brimla {
namespace {

class SelectionTrackerTest : public ::testing::Test {
protected:
    SelectionTrackerTest()
    {
        // Every completed rectangle and every cancel is recorded, so each case can check for
        // exactly one outcome.
        tracker.onComplete = [this](const Rect& rect) { completed.push_back(rect); };
        tracker.onCancel = [this] { ++cancels; };
    }

    // A press, the drag points in order, then the release: the sequence a real drag produces.
    void drag(Point from, const std::vector<Point>& path)
    {
        tracker.mouseDown(from);
        for (const Point& point : path)
            tracker.mouseDragged(point);
        tracker.mouseUp();
    }

    SelectionTracker tracker;
    std::vector<Rect> completed;
    int cancels = 0;
};

TEST_F(SelectionTrackerTest, ADragCompletesOnlyWhenLargerThanFivePointsBothWays)
{
    struct Case {
        const char* name;
        Point from;
        std::vector<Point> path;
        std::optional<Rect> completed; // none: cancelled
    };
    // "5 x 100" cancels however tall it is, because a width of exactly 5 is not enough, while 5.5
    // passes. "Up and to the left" runs from (300, 200) to (100, 150) and is normalised to origin
    // (100, 150), size 200×50.
    const std::vector<Case> cases = {
        {"click without a drag", {10, 10}, {}, std::nullopt},
        {"drag back to the start", {10, 10}, {{60, 60}, {10, 10}}, std::nullopt},
        {"5 x 100", {10, 10}, {{15, 110}}, std::nullopt},
        {"100 x 5", {10, 10}, {{110, 15}}, std::nullopt},
        {"6 x 6", {10, 10}, {{16, 16}}, Rect{10, 10, 6, 6}},
        {"5.5 x 6", {10, 10}, {{15.5, 16}}, Rect{10, 10, 5.5, 6}},
        {"only the last point counts", {10, 10}, {{300, 300}, {40, 30}}, Rect{10, 10, 30, 20}},
        {"up and to the left", {300, 200}, {{100, 150}}, Rect{100, 150, 200, 50}},
        {"down and to the right over the same area", {100, 150}, {{300, 200}}, Rect{100, 150, 200, 50}},
        {"up and to the right", {100, 200}, {{300, 150}}, Rect{100, 150, 200, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completed.clear();
        cancels = 0;
        drag(c.from, c.path);
        if (c.completed) {
            EXPECT_EQ(completed, std::vector<Rect>{*c.completed});
            EXPECT_EQ(cancels, 0);
        } else {
            EXPECT_TRUE(completed.empty());
            EXPECT_EQ(cancels, 1);
        }
    }
}

TEST_F(SelectionTrackerTest, TracksTheNormalisedSelectionWhileDragging)
{
    EXPECT_FALSE(tracker.startPoint());
    // A drag with no press before it changes nothing.
    tracker.mouseDragged({50, 50}); // no drag has begun
    EXPECT_FALSE(tracker.selectionRect());

    tracker.mouseDown({200, 100});
    EXPECT_EQ(tracker.startPoint(), (Point{200, 100}));
    // A press with no movement yet has no rectangle.
    EXPECT_FALSE(tracker.selectionRect());
    tracker.mouseDragged({150, 180});
    // From (200, 100) to (150, 180): the smaller coordinates give the origin (150, 100), and the
    // size is 50×80.
    EXPECT_EQ(tracker.selectionRect(), (Rect{150, 100, 50, 80}));

    // A new press starts over: the old selection does not count for the release.
    tracker.mouseDown({400, 400});
    EXPECT_FALSE(tracker.selectionRect());
    // A release after a bare press cancels.
    tracker.mouseUp();
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(cancels, 1);
}

TEST_F(SelectionTrackerTest, EscapeCancelsAndOtherKeysDoNothing)
{
    tracker.mouseDown({10, 10});
    tracker.mouseDragged({100, 100});
    // Keys arrive as raw codes; key_code::escape equals 53.
    tracker.keyDown(36); // Return
    tracker.keyDown(0);  // A
    EXPECT_EQ(cancels, 0);

    tracker.keyDown(key_code::escape);
    EXPECT_EQ(key_code::escape, 53);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(completed.empty());
}

TEST(SelectionTrackerCallbacksTest, WorksWithoutCallbacksAndLetsThemDestroyTheTracker)
{
    // No callbacks are set for these two calls, and they must not fail.
    auto tracker = std::make_unique<SelectionTracker>();
    tracker->keyDown(key_code::escape);
    tracker->mouseUp();

    // The overlay usually closes itself, and with it the tracker, from the callback.
    std::optional<Rect> reported;
    // The callback destroys the tracker while mouseUp is still running; the rectangle must still
    // arrive, and mouseUp must return without using the destroyed tracker.
    tracker->onComplete = [&](const Rect& rect) {
        tracker.reset();
        reported = rect;
    };
    tracker->mouseDown({0, 0});
    tracker->mouseDragged({20, 10});
    tracker->mouseUp();
    EXPECT_EQ(reported, (Rect{0, 0, 20, 10}));
    EXPECT_FALSE(tracker);
}

} // namespace
} // namespace brimla
