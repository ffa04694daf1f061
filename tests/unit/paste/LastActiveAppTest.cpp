#include "paste/LastActiveApp.h"

#include "adapters/fake/FakeWorkspace.h"
#include "base/ApplicationID.h"
#include "base/ManualMainQueue.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

class LastActiveAppTest : public ::testing::Test {
protected:
    void bringToFront(const std::shared_ptr<FakeRunningApplication>& app)
    {
        workspace.bringToFront(app);
        queue.runPending();
    }

    ManualClock clock;
    ManualMainQueue queue{clock};
    FakeWorkspace workspace{queue, applicationID};
    std::shared_ptr<FakeRunningApplication> editor =
        workspace.makeApplication({"org.gnome.TextEditor", "Text Editor", 10, ActivationPolicy::regular});
    std::shared_ptr<FakeRunningApplication> browser =
        workspace.makeApplication({"chromium", "Chromium", 11, ActivationPolicy::regular});
    std::shared_ptr<FakeRunningApplication> ownWindow =
        workspace.makeApplication({applicationID, "Brimla Clipboard", 12, ActivationPolicy::regular});
    std::shared_ptr<FakeRunningApplication> panel =
        workspace.makeApplication({"panel", "Panel", 13, ActivationPolicy::accessory});
    std::shared_ptr<FakeRunningApplication> unnamed =
        workspace.makeApplication({std::nullopt, std::nullopt, 14, ActivationPolicy::regular});
    LastActiveApp tracker{workspace, queue};
};

TEST_F(LastActiveAppTest, FollowsOrdinaryApplicationsOtherThanItself)
{
    bringToFront(ownWindow);
    tracker.start();
    EXPECT_EQ(tracker.app(), ownWindow); // whatever is in front at start, this one included

    bringToFront(editor);
    EXPECT_EQ(tracker.app(), editor);
    bringToFront(ownWindow);
    bringToFront(panel);
    EXPECT_EQ(tracker.app(), editor);
    bringToFront(unnamed);
    EXPECT_EQ(tracker.app(), unnamed);
    bringToFront(browser);
    EXPECT_EQ(tracker.app(), browser);
}

TEST_F(LastActiveAppTest, StopsFollowingWhenStoppedOrGone)
{
    tracker.start();
    bringToFront(editor);
    tracker.stop();
    EXPECT_EQ(workspace.observerCount(), 0);
    bringToFront(browser);
    EXPECT_EQ(tracker.app(), editor);

    auto shortLived = std::make_unique<LastActiveApp>(workspace, queue);
    shortLived->start();
    workspace.bringToFront(editor); // its update is queued ...
    shortLived.reset();             // ... and the tracker is gone before it runs
    EXPECT_EQ(workspace.observerCount(), 0);
    queue.runPending();
}

TEST_F(LastActiveAppTest, APasteGoesToTheApplicationInFrontWhenTheRememberedOneHasExited)
{
    tracker.start();
    bringToFront(editor);
    EXPECT_EQ(tracker.pasteTarget(), editor);

    // The editor exits and another process of the same program comes to the front without an
    // activation the tracker heard of.
    editor->setTerminated(true);
    auto secondEditor =
        workspace.makeApplication({"org.gnome.TextEditor", "Text Editor", 20, ActivationPolicy::regular});
    workspace.bringToFront(secondEditor); // not run: no notification reaches the tracker
    EXPECT_EQ(tracker.pasteTarget(), secondEditor);
    EXPECT_EQ(tracker.app(), secondEditor);

    // Only an ordinary application other than this one replaces it; else the gone one stays, and
    // the paste says it cannot reach it.
    secondEditor->setTerminated(true);
    for (const auto& front : {ownWindow, panel}) {
        workspace.bringToFront(front);
        EXPECT_EQ(tracker.pasteTarget(), secondEditor);
    }
    workspace.bringToFront(nullptr);
    EXPECT_EQ(tracker.pasteTarget(), secondEditor);
}

} // namespace
} // namespace brimla
