/*
 * Drives FrontAppPaster with a manual clock and main queue, a fake workspace, a fake key poster
 * and a fake HUD. The tests check when the Command-V chord is posted, how often the target is
 * asked to activate, and which HUD message appears when the target never reaches the front. The
 * fixture records each posted chord's time in seconds since construction, so expected times can be
 * written as sums of the paste delay and the check interval. Time moves only through
 * queue.advance, so each test states exactly how long it waits.
 */
#include "paste/FrontAppPaster.h"

#include "adapters/fake/FakeHUD.h"
#include "adapters/fake/FakeKeyEventPoster.h"
#include "adapters/fake/FakeWorkspace.h"
#include "base/ApplicationID.h"
#include "base/ManualMainQueue.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

class FrontAppPasterTest : public ::testing::Test {
protected:
    // Brings the app's own accessory window to the front and drains the queue first, so each test
    // starts with the editor not in front.
    FrontAppPasterTest()
    {
        // Every posted chord, whatever its keys, counts as a paste at the current manual-clock
        // time.
        keys.setOnChord([this](const KeyChord&) { pasteTimes.push_back(secondsSinceStart()); });
        workspace.bringToFront(ownWindow);
        queue.runPending();
    }

    double secondsSinceStart() const { return std::chrono::duration<double>(clock.now() - start).count(); }

    ManualClock clock;
    const SystemTime start = clock.now();
    ManualMainQueue queue{clock};
    FakeWorkspace workspace{queue};
    FakeKeyEventPoster keys;
    FakeHUD hud;
    FrontAppPaster paster{workspace, keys, queue, hud};
    std::shared_ptr<FakeRunningApplication> ownWindow =
        workspace.makeApplication({applicationID, "Brimla Clipboard", 1, ActivationPolicy::accessory});
    std::shared_ptr<FakeRunningApplication> editor =
        workspace.makeApplication({"org.gnome.TextEditor", "Text Editor", 42, ActivationPolicy::regular});
    std::vector<double> pasteTimes;
};

// The HUD message expected whenever the paste gives up; its text tells the user the result stays
// on the clipboard.
const FakeHUD::Message notInFront{"Result is on the clipboard \u2014 press \u2318V to paste", true, true};

TEST_F(FrontAppPasterTest, PastesAtTheFirstCheckThatFindsTheTargetInFront)
{
    // The editor comes to the front 0.2 s after it is asked: found at the third check.
    workspace.setActivationDelay(0.2);
    // The 0.05 s picker delay plus three 0.08 s check intervals gives 0.29 s; the first two checks
    // miss the editor, which reaches the front 0.2 s after it is asked.
    paster.activateAndPaste(editor, FrontAppPaster::pickerDelay);
    queue.advance(2.0);
    EXPECT_EQ(editor->activationRequests(), 1);
    ASSERT_EQ(pasteTimes.size(), 1u);
    EXPECT_NEAR(pasteTimes[0], 0.05 + 3 * 0.08, 1e-9);
    EXPECT_EQ(keys.postedChords(), (std::vector<KeyChord>{{key_code::v, modifier_flag::command}}));
    // A paste that succeeds leaves the HUD silent.
    EXPECT_TRUE(hud.messages().empty());
}

TEST_F(FrontAppPasterTest, TheTargetIsInFrontByItsWindowOrItsKnownProcess)
{
    // X11 windows without _NET_WM_PID have process id 0, which says nothing about who they are.
    const struct {
        const char* what;
        int frontProcess;
        std::uint64_t frontWindow;
        int targetProcess;
        std::uint64_t targetWindow;
        bool pasted;
    } cases[] = {
        {"two windows of unknown processes", 0, 0x400001, 0, 0x600001, false},
        {"the same window of an unknown process", 0, 0x400001, 0, 0x400001, true},
        {"another window of the same process", 42, 0x400001, 42, 0x400007, true},
        {"two applications", 42, 0x400001, 43, 0x600001, false},
    };
    // Process id 0 on both sides with different windows cannot be matched, while a shared window
    // id or a shared nonzero process id counts as the target being in front.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh workspace, poster, HUD and paster for each case; the fixture's are left alone.
        FakeWorkspace caseWorkspace{queue};
        FakeKeyEventPoster caseKeys;
        FakeHUD caseHUD;
        FrontAppPaster casePaster{caseWorkspace, caseKeys, queue, caseHUD};
        auto front = caseWorkspace.makeApplication(
            {"xterm", "XTerm", c.frontProcess, ActivationPolicy::regular, c.frontWindow});
        auto target = caseWorkspace.makeApplication(
            {"xterm", "XTerm", c.targetProcess, ActivationPolicy::regular, c.targetWindow});
        caseWorkspace.bringToFront(front);
        caseWorkspace.setActivationDelay(-1); // the front one stays in front
        casePaster.activateAndPaste(target, FrontAppPaster::pickerDelay);
        // One second covers every check, so a case that did not paste has already given up and
        // shown its message.
        queue.advance(1.0);
        EXPECT_EQ(caseKeys.postedChords().size(), c.pasted ? 1u : 0u);
        EXPECT_EQ(caseHUD.messages(),
                  c.pasted ? std::vector<FakeHUD::Message>{} : std::vector<FakeHUD::Message>{notInFront});
    }
}

TEST_F(FrontAppPasterTest, GivesUpAfterFiveChecksAndTellsTheUser)
{
    workspace.setActivationDelay(-1); // never comes to the front
    paster.activateAndPaste(editor, FrontAppPaster::windowDelay);
    // The expected schedule is an initial 0.08 s and then five checks 0.08 s apart, which puts the
    // fifth at 0.48 s; stopping 1 ms short leaves that check pending.
    queue.advance(0.08 + 5 * 0.08 - 0.001);
    EXPECT_TRUE(hud.messages().empty()); // the fifth check is still to come
    queue.advance(0.002);
    EXPECT_EQ(hud.messages(), std::vector<FakeHUD::Message>{notInFront});
    // Five more seconds bring no sixth check, no late paste and no repeated message.
    queue.advance(5.0);
    EXPECT_TRUE(keys.postedChords().empty());
    EXPECT_EQ(hud.messages().size(), 1u);
}

TEST_F(FrontAppPasterTest, WithoutATargetPastesRightAfterTheDelay)
{
    // With no target there is nothing to activate or check, so the chord goes out at exactly the
    // delay.
    paster.activateAndPaste(nullptr, FrontAppPaster::pickerDelay);
    queue.advance(1.0);
    EXPECT_EQ(pasteTimes, std::vector<double>{0.05});
}

TEST_F(FrontAppPasterTest, ATargetThatQuitIsNotActivated)
{
    // A terminated target is never asked to activate, and it ends with the same message as a
    // target that never came to the front.
    editor->setTerminated(true);
    paster.activateAndPaste(editor, FrontAppPaster::pickerDelay);
    queue.advance(1.0);
    EXPECT_EQ(editor->activationRequests(), 0);
    EXPECT_TRUE(keys.postedChords().empty());
    EXPECT_EQ(hud.messages(), std::vector<FakeHUD::Message>{notInFront});
}

TEST_F(FrontAppPasterTest, TwoPastesRunSideBySide)
{
    // The editor comes to the front at once, and each of the two pending pastes posts its own
    // chord rather than one replacing the other.
    workspace.setActivationDelay(0.0);
    paster.activateAndPaste(editor, 0.05);
    paster.activateAndPaste(editor, 0.08);
    queue.advance(1.0);
    EXPECT_EQ(pasteTimes.size(), 2u);
}

} // namespace
} // namespace brimla
