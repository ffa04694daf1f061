/*
 * Drives HUDController through a recording surface and a manual clock and queue, so each show,
 * fade and order-out can be checked against a log stamped in milliseconds since the surface was
 * built. RecordingSurface hands out rising panel ids and posts each alpha animation's completion
 * on the queue after its duration. It cancels a pending completion when a new animation or an
 * orderOut arrives for that panel, so the controller's hide steps run only as the test advances
 * time. The tests cover auto-hide timing, replacement by a newer message, style colours, placement
 * across several screens and teardown.
 */
#include "overlay/HUDController.h"

#include "base/ManualMainQueue.h"
#include "support/GeometryPrinters.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brimla {
namespace {

// A surface that logs what it is asked to do with the fake clock's time, and finishes alpha
// animations on the queue when their duration has passed.
class RecordingSurface final : public HUDSurface {
public:
    RecordingSurface(ManualMainQueue& queue, ManualClock& clock) : m_queue(queue), m_clock(clock) {}

    // Records each measured message so a test can see which text the controller sized, and always
    // answers with labelSize.
    Size measureLabel(const std::string& message) override
    {
        measured.push_back(message);
        return labelSize;
    }
    std::vector<HUDScreen> screens() override { return screenList; }
    Point pointerLocation() override { return pointer; }

    PanelID present(const HUDPanel& panel) override
    {
        // Ids start at 1 and rise with each call, so a log line names exactly which panel an
        // action touched.
        const PanelID id = ++m_lastID;
        m_panels[id] = {panel, true, 0};
        record("present #" + std::to_string(id) + " " + panel.message);
        return id;
    }

    // Every call is logged, even one for a panel that has left, but a completion is scheduled only
    // for a panel still on screen. The cast truncates alpha to a whole number for the log.
    void animateAlpha(PanelID id, double alpha, double seconds, std::function<void()> completion) override
    {
        record("alpha #" + std::to_string(id) + " to " + std::to_string(static_cast<int>(alpha)) + " over " +
               std::to_string(milliseconds(seconds)) + "ms");
        const auto found = m_panels.find(id);
        if (found == m_panels.end() || !found->second.onScreen)
            return;
        // A panel has at most one pending fade: a new one cancels the previous completion before
        // posting its own.
        m_queue.cancel(found->second.animation);
        found->second.animation = m_queue.postAfter(seconds, [this, id, completion = std::move(completion)] {
            // The stored timer is cleared before the completion runs, so a later fade or orderOut
            // does not cancel a timer that has already fired.
            m_panels[id].animation = 0;
            if (completion)
                completion();
        });
    }

    void orderOut(PanelID id) override
    {
        const auto found = m_panels.find(id);
        // A second removal is logged instead of being ignored, so an expected log would reveal a
        // double orderOut.
        if (found == m_panels.end() || !found->second.onScreen) {
            record("orderOut #" + std::to_string(id) + " when not on screen");
            return;
        }
        // Ordering out stops any running fade, so its completion cannot run for a panel that has
        // left.
        m_queue.cancel(found->second.animation);
        found->second.onScreen = false;
        record("orderOut #" + std::to_string(id));
    }

    std::vector<PanelID> panelsOnScreen() const
    {
        std::vector<PanelID> ids;
        // std::map keeps the ids in ascending order, so older panels come first.
        for (const auto& [id, state] : m_panels) {
            if (state.onScreen)
                ids.push_back(id);
        }
        return ids;
    }
    const HUDPanel& panel(PanelID id) const { return m_panels.at(id).panel; }
    PanelID lastID() const { return m_lastID; }

    Size labelSize{100, 17};
    // Default single screen: the frame and the visible area are both 1280×1024.
    std::vector<HUDScreen> screenList{{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}};
    Point pointer{640, 512};
    std::vector<std::string> measured;
    // "<what>@<milliseconds since the start>"
    std::vector<std::string> log;

private:
    struct PanelState {
        HUDPanel panel;
        bool onScreen = false;
        MainQueue::TimerID animation = 0;
    };

    // Rounds to the nearest millisecond: 0.15 s gives 150, and 1.5 s gives 1500.
    static long milliseconds(double seconds) { return static_cast<long>(seconds * 1000 + 0.5); }
    void record(const std::string& what)
    {
        log.push_back(
            what + "@" +
            std::to_string(milliseconds(std::chrono::duration<double>(m_clock.now() - m_start).count())));
    }

    ManualMainQueue& m_queue;
    ManualClock& m_clock;
    // Initialised from m_clock, which is declared above it, so this member must stay after
    // m_clock.
    const SystemTime m_start = m_clock.now();
    std::map<PanelID, PanelState> m_panels;
    PanelID m_lastID = 0;
};

using Log = std::vector<std::string>;
using Message = HUDController::Message;

// Members are built in declaration order: the queue needs the clock, the surface needs both, and
// the controller needs the queue and the surface. They are destroyed in reverse order, so the
// controller goes before the surface it uses.
class HUDControllerTest : public ::testing::Test {
protected:
    ManualClock clock;
    ManualMainQueue queue{clock};
    RecordingSurface surface{queue, clock};
    HUDController hud{queue, surface};
};

TEST_F(HUDControllerTest, AutoHideFadesInHoldsThenFadesOutAndLeaves)
{
    // The notice style fades in over 150 ms, starts a 250 ms fade-out at 1500 ms and orders out at
    // 1750 ms, so 1.749 s is just before the end.
    hud.show("Copied", HUDStyle::notice());
    queue.advance(1.749);
    EXPECT_EQ(hud.current(), (Message{"Copied", false}));

    queue.advance(0.001);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_FALSE(hud.current());
    EXPECT_TRUE(surface.panelsOnScreen().empty());
    EXPECT_EQ(surface.log, (Log{"present #1 Copied@0", "alpha #1 to 1 over 150ms@0",
                                "alpha #1 to 0 over 250ms@1500", "orderOut #1@1750"}));

    // A further minute brings no more calls, so no timer was left behind.
    queue.advance(60);
    EXPECT_EQ(surface.log.size(), 4u);
}

TEST_F(HUDControllerTest, ANewMessageReplacesTheOldAtOnceAndKeepsItsFullTime)
{
    hud.show("First", HUDStyle::notice());
    queue.advance(0.5);
    // At 500 ms the first panel is ordered out at once, with no fade, and the second gets a full
    // hold: its fade-out starts at 2000 ms.
    hud.show("Second", HUDStyle::notice());

    // Past the first message's hide and fade-out times: the second one is untouched.
    queue.advance(1.4);
    EXPECT_EQ(hud.current(), (Message{"Second", false}));
    EXPECT_EQ(surface.panelsOnScreen(), (std::vector<HUDSurface::PanelID>{2}));

    queue.advance(5);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(surface.log, (Log{"present #1 First@0", "alpha #1 to 1 over 150ms@0", "orderOut #1@500",
                                "present #2 Second@500", "alpha #2 to 1 over 150ms@500",
                                "alpha #2 to 0 over 250ms@2000", "orderOut #2@2250"}));
}

TEST_F(HUDControllerTest, AMessageShownWhileTheOldOneFadesOutStays)
{
    hud.show("Copied", HUDStyle::notice());
    // At 1.6 s the first message is 100 ms into its fade-out; the new show orders it out at 1600.
    // The progress style never hides, so the log ends with the new panel's fade-in.
    queue.advance(1.6);
    hud.show("Translating → English…", HUDStyle::progress());
    queue.advance(60);

    EXPECT_EQ(hud.current(), (Message{"Translating → English…", false}));
    EXPECT_EQ(surface.panelsOnScreen(), (std::vector<HUDSurface::PanelID>{2}));
    EXPECT_EQ(surface.log, (Log{"present #1 Copied@0", "alpha #1 to 1 over 150ms@0",
                                "alpha #1 to 0 over 250ms@1500", "orderOut #1@1600",
                                "present #2 Translating → English…@1600", "alpha #2 to 1 over 150ms@1600"}));
}

TEST_F(HUDControllerTest, AMessageWithoutAutoHideStaysUntilTheNextOne)
{
    hud.show("Structuring…", HUDStyle::progress());
    // A progress message stays for 600 s with only its present and fade-in logged.
    queue.advance(600);
    EXPECT_EQ(hud.current(), (Message{"Structuring…", false}));
    EXPECT_EQ(surface.log.size(), 2u);

    hud.show("AI structuring failed: timeout", HUDStyle::error());
    // The error replaces it at once: entry 2 is the order-out at 600000 ms.
    EXPECT_EQ(surface.log.at(2), "orderOut #1@600000");
    // The error style auto-hides within 1.75 s.
    queue.advance(1.75);
    EXPECT_FALSE(hud.isVisible());
}

TEST_F(HUDControllerTest, ErrorsAreOpaqueRedOthersTranslucentBlack)
{
    struct Case {
        bool isError;
        Color background;
    };
    const Case cases[] = {
        {true, {1.0, 59.0 / 255, 48.0 / 255, 1.0}},
        {false, {0, 0, 0, 0.85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isError ? "error" : "normal");
        // Only isError is set; the other style fields keep their defaults.
        hud.show("No text found", {.isError = c.isError});
        const HUDPanel& panel = surface.panel(surface.lastID());
        EXPECT_EQ(panel.background, c.background);
        EXPECT_EQ(panel.isError, c.isError);
        EXPECT_EQ(panel.message, "No text found");
        EXPECT_EQ(panel.cornerRadius, 10);
        EXPECT_EQ(hud.current(), (Message{"No text found", c.isError}));
    }
}

TEST_F(HUDControllerTest, PanelSitsCentredAboveTheBottomOfTheScreenUnderThePointer)
{
    // Primary first; a screen to its left, lower down, and one to its right with a dock at the bottom.
    const HUDScreen primary{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
    const HUDScreen left{{-1280, 100, 1280, 1024}, {-1280, 100, 1280, 1024}};
    const HUDScreen right{{1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}};
    surface.screenList = {primary, left, right};
    // A 120.5×17 label padded by 16 across and 8 down gives a 152.5×33 panel.
    surface.labelSize = {120.5, 17};

    struct Case {
        const char* name;
        Point pointer;
        Rect frame;
    };
    // On the primary screen x = 960 − 152.5 / 2 = 883.75 and y = 32 + 1048 − 80 − 33 = 967. The
    // point at x 1920 belongs to the right screen, and a pointer on no screen falls back to the
    // first, primary screen.
    const Case cases[] = {
        {"on the primary screen", {500, 500}, {883.75, 967, 152.5, 33}},
        {"on the right screen", {2000, 100}, {3123.75, 1287, 152.5, 33}},
        {"on the left edge of the right screen", {1920, 10}, {3123.75, 1287, 152.5, 33}},
        {"on the left screen", {-10, 600}, {-716.25, 1011, 152.5, 33}},
        {"on no screen", {-10, 10}, {883.75, 967, 152.5, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface.pointer = c.pointer;
        hud.show("Captured 42 chars", HUDStyle::notice());
        const HUDPanel& panel = surface.panel(surface.lastID());
        EXPECT_EQ(panel.frame, c.frame);
        // The label sits at the padding offset inside the panel.
        EXPECT_EQ(panel.labelFrame, (Rect{16, 8, 120.5, 17}));
    }
    EXPECT_EQ(surface.measured.back(), "Captured 42 chars");
}

TEST(HUDControllerLifetimeTest, DestroyingTheControllerTakesItsPanelAndPendingWorkAlong)
{
    // Before the hide task has run, and while the fade-out animation runs.
    for (const double destroyedAfter : {0.1, 1.6}) {
        SCOPED_TRACE(destroyedAfter);
        ManualClock clock;
        ManualMainQueue queue{clock};
        RecordingSurface surface{queue, clock};
        auto hud = std::make_unique<HUDController>(queue, surface);
        hud->show("Copied", HUDStyle::notice());
        queue.advance(destroyedAfter);
        // Destroying the controller must order its panel out at once. The 60 s advance after it
        // must log nothing, which shows the hide task and the fade completion were dropped with
        // it.
        hud.reset();
        const std::string orderedOut = surface.log.back();
        queue.advance(60);

        // 0.1 s gives 100 ms and 1.6 s gives 1600 ms.
        EXPECT_EQ(orderedOut, "orderOut #1@" + std::to_string(static_cast<int>(destroyedAfter * 1000 + 0.5)));
        EXPECT_EQ(surface.log.back(), orderedOut);
        EXPECT_TRUE(surface.panelsOnScreen().empty());
    }
}

} // namespace
} // namespace brimla
