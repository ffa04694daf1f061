// Pasting into another application's window: activation, the checks that it is in front, and the
// synthetic paste chord, with the real window manager.

#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/QtPasteboard.h"
#include "adapters/x11/X11Workspace.h"
#include "adapters/x11/XTestKeyEventPoster.h"
#include "base/ApplicationID.h"
#include "base/Clock.h"
#include "overlay/HUDController.h"
#include "paste/FrontAppPaster.h"
#include "platform/PasteboardTypes.h"
#include "support/DesktopSupport.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "ui/HUDWindow.h"

#include <csignal>
#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

class PasteDesktopTest : public ::testing::Test {
protected:
    using Window = test::PasteTarget;
    Window startWindow(const std::string& title)
    {
        return test::startPasteTarget(workspace, dir.path(), title);
    }

    static std::string received(const Window& window) { return test::readFile(window.output); }

    test::TempDir dir;
    QtMainQueue queue;
    QtPasteboard pasteboard;
    X11Workspace workspace{queue, applicationID};
    XTestKeyEventPoster keys{workspace};
    HUDWindow hudWindow;
    HUDController hud{queue, hudWindow};
    FrontAppPaster paster{workspace, keys, queue, hud};
};

TEST_F(PasteDesktopTest, PastesIntoTheTargetAfterBringingItToTheFront)
{
    Window target = startWindow("Target");
    Window other = startWindow("Other"); // now in front instead of the target
    ASSERT_TRUE(target.app && other.app);

    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.setString("Limt inn her", pasteboard_type::string).ok());
    paster.activateAndPaste(target.app, FrontAppPaster::pickerDelay);

    EXPECT_TRUE(waitUntil([&] { return received(target) == "Limt inn her"; }))
        << "target got: " << received(target);
    EXPECT_EQ(received(other), "");
    EXPECT_FALSE(hud.isVisible());
}

TEST_F(PasteDesktopTest, ModifiersStillHeldFromAShortcutDoNotSpoilThePaste)
{
    Window target = startWindow("Target after shortcut");
    Window other = startWindow("Window in front");
    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.setString("after Ctrl+Shift", pasteboard_type::string).ok());

    // The user is still holding the modifiers of the shortcut that asked for the paste; the server
    // would add them to the synthetic keys, and Ctrl+Shift+V pastes nothing in a text field.
    ASSERT_TRUE(test::runAndRead("xdotool", {"keydown", "ctrl+shift"}));
    paster.activateAndPaste(target.app, FrontAppPaster::pickerDelay);
    const bool arrived = waitUntil([&] { return received(target) == "after Ctrl+Shift"; });
    test::runAndRead("xdotool", {"keyup", "ctrl+shift"});
    EXPECT_TRUE(arrived) << "target got: " << received(target);
}

TEST_F(PasteDesktopTest, ATargetThatNeverComesToTheFrontGetsNoKeysAndTheUserIsTold)
{
    Window target = startWindow("Hidden target");
    Window other = startWindow("Bystander");
    // An unmapped window cannot be activated: the window manager ignores the request.
    target.process->signal(SIGUSR1);
    ASSERT_TRUE(waitUntil([&] {
        const auto front = workspace.frontmostApplication();
        return front && front->processIdentifier() == other.process->pid();
    }));

    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.setString("never typed", pasteboard_type::string).ok());
    paster.activateAndPaste(target.app, FrontAppPaster::pickerDelay);

    ASSERT_TRUE(waitUntil([&] { return hud.isVisible(); }));
    EXPECT_EQ(hud.current()->text, "Result is on the clipboard \u2014 press \u2318V to paste");
    EXPECT_TRUE(hud.current()->isError);
    test::spin(0.3);
    EXPECT_EQ(received(target), "");
    EXPECT_EQ(received(other), "");
}

} // namespace
} // namespace brimla
