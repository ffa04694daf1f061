// Global shortcuts on a real X server: grabs pressed by xdotool, taken by another X client, with
// Num Lock on, beside the application's own synthetic chords; key names from the server's layout.

#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/QtPasteboard.h"
#include "adapters/x11/X11HotkeyService.h"
#include "adapters/x11/X11Workspace.h"
#include "adapters/x11/XKBKeyboardLayout.h"
#include "adapters/x11/XTestKeyEventPoster.h"
#include "base/ApplicationID.h"
#include "overlay/HUDController.h"
#include "paste/FrontAppPaster.h"
#include "platform/KeyEvents.h"
#include "platform/PasteboardTypes.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"
#include "support/DesktopSupport.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "ui/HUDWindow.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

// xcb's XKB header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

// X key codes of the keys the defaults use (evdev + 8).
constexpr std::uint8_t xKeyV = 55, xKeyO = 40;

// Another X client, with a connection of its own, that grabs keys on the root window.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    // The X error code of grabbing the key with exactly these modifiers; 0 when the grab succeeded.
    int grab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            &std::free);
        return error ? error->error_code : 0;
    }
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        xcb_flush(m_connection);
    }
    // Switches the keyboard to another group (layout), as a layout switcher does.
    void lockGroup(std::uint8_t group)
    {
        std::free(
            xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr));
        std::free(xcb_request_check(m_connection,
                                    xcb_xkb_latch_lock_state_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, 0,
                                                                     0, 1, group, 0, 0, 0)));
    }
    // Turns the server's auto-repeat on, as it is on a desktop; whether it is on afterwards.
    bool repeatHeldKeys()
    {
        const std::uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
        xcb_change_keyboard_control(m_connection, XCB_KB_AUTO_REPEAT_MODE, &on);
        std::unique_ptr<xcb_get_keyboard_control_reply_t, decltype(&std::free)> control(
            xcb_get_keyboard_control_reply(m_connection, xcb_get_keyboard_control(m_connection), nullptr),
            &std::free);
        return control && control->global_auto_repeat == XCB_AUTO_REPEAT_MODE_ON;
    }
    std::uint16_t modifierState()
    {
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr),
            &std::free);
        return reply ? reply->mask : 0;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

constexpr std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Caps Lock, Num Lock (Mod2 on this server) and both.
constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK, numLock = XCB_MOD_MASK_2;
constexpr std::array<std::uint16_t, 3> lockVariants{capsLock, numLock, capsLock | numLock};

void xdotool(const QStringList& arguments)
{
    ASSERT_TRUE(test::runAndRead("xdotool", arguments)) << arguments.join(' ').toStdString();
}

class HotkeyDesktopTest : public ::testing::Test {
protected:
    std::unique_ptr<HotkeyManager> manager(std::uint32_t id, std::string_view key, StoredShortcut fallback)
    {
        auto made = std::make_unique<HotkeyManager>(
            HotkeyManager::Services{hotkeys, layout, queue}, id,
            [this, key, fallback] { return ShortcutStore::load(settings, key, fallback); });
        made->onTrigger = [this, id] { fired.push_back(id); };
        return made;
    }

    QtMainQueue queue;
    X11HotkeyService hotkeys;
    XKBKeyboardLayout layout;
    MemoryUserSettings settings;
    std::vector<std::uint32_t> fired;
};

TEST_F(HotkeyDesktopTest, APressFiresExactlyItsOwnManagersActionAlsoWithNumLockOn)
{
    auto ocr = manager(HotkeyManager::ocrID, setting::ocrShortcut.key, defaultShortcut(setting::ocrShortcut));
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    ocr->registerHotkey();
    picker->registerHotkey();
    ASSERT_TRUE(ocr->isRegistered() && picker->isRegistered())
        << ocr->registrationError().value_or("") << picker->registrationError().value_or("");

    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }));
    test::spin(0.3);
    EXPECT_EQ(fired, std::vector<std::uint32_t>{HotkeyManager::pickerID});

    // Neither a part of the combination nor one modifier more fires it.
    xdotool({"key", "ctrl+v", "alt+o", "ctrl+alt+shift+o"});
    test::spin(0.3);
    EXPECT_EQ(fired, std::vector<std::uint32_t>{HotkeyManager::pickerID});

    OtherClient probe;
    xdotool({"key", "Num_Lock"});
    ASSERT_TRUE(waitUntil([&] { return (probe.modifierState() & XCB_MOD_MASK_2) != 0; }))
        << "Num Lock is not on";
    xdotool({"key", "ctrl+alt+o"});
    const bool firedWithNumLock = waitUntil([&] { return fired.size() == 2; });
    xdotool({"key", "Num_Lock"});
    EXPECT_TRUE(firedWithNumLock);
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{HotkeyManager::pickerID, HotkeyManager::ocrID}));
}

TEST_F(HotkeyDesktopTest, ACombinationAnotherClientGrabbedIsAlreadyInUse)
{
    OtherClient other;
    ASSERT_EQ(other.grab(xKeyV, ctrlAlt), 0);
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    picker->registerHotkey();
    EXPECT_FALSE(picker->isRegistered());
    EXPECT_EQ(picker->registrationError(), "Already in use by another app");

    // Its Num Lock and Caps Lock variants that did go through were given back.
    other.ungrab(xKeyV, ctrlAlt);
    for (const std::uint16_t variant : lockVariants)
        EXPECT_EQ(other.grab(xKeyV, ctrlAlt | variant), 0) << variant;
}

TEST_F(HotkeyDesktopTest, RegisteringTwiceLeavesOneGrabAndAClearedShortcutNone)
{
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    picker->registerHotkey();
    picker->registerHotkey();
    ASSERT_TRUE(picker->isRegistered());
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }));
    test::spin(0.3);
    EXPECT_EQ(fired.size(), 1u);

    OtherClient other;
    EXPECT_EQ(other.grab(xKeyV, ctrlAlt), 10) << "the shortcut should hold its grab (BadAccess)";

    ASSERT_TRUE(ShortcutStore::save(settings, StoredShortcut::unset(), setting::pickerShortcut.key));
    picker->registerHotkey();
    EXPECT_FALSE(picker->isRegistered());
    EXPECT_EQ(picker->registrationError(), std::nullopt);
    EXPECT_EQ(other.grab(xKeyV, ctrlAlt), 0);
    for (const std::uint16_t variant : lockVariants)
        EXPECT_EQ(other.grab(xKeyV, ctrlAlt | variant), 0) << variant;
}

TEST_F(HotkeyDesktopTest, AHeldShortcutFiresOnceThoughTheServerRepeatsTheKey)
{
    OtherClient other;
    ASSERT_TRUE(other.repeatHeldKeys());
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    picker->registerHotkey();
    ASSERT_TRUE(picker->isRegistered());

    // Held for 1.5 s: the server sends twenty presses or so.
    xdotool({"keydown", "ctrl+alt+v"});
    test::spin(1.5);
    xdotool({"keyup", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }));
    test::spin(0.3);
    EXPECT_EQ(fired.size(), 1u);

    // Released and pressed again, twice: each press fires.
    for (std::size_t presses = 2; presses <= 3; ++presses) {
        xdotool({"key", "ctrl+alt+v"});
        EXPECT_TRUE(waitUntil([&] { return fired.size() == presses; })) << fired.size();
    }
    test::spin(0.3);
    EXPECT_EQ(fired.size(), 3u);
}

class OwnChordsDesktopTest : public HotkeyDesktopTest {
protected:
    test::PasteTarget startPasteTarget() { return test::startPasteTarget(workspace, dir.path(), "Target"); }

    test::TempDir dir;
    QtPasteboard pasteboard;
    X11Workspace workspace{queue, applicationID};
    XTestKeyEventPoster keys{workspace};
    HUDWindow hudWindow;
    HUDController hud{queue, hudWindow};
    FrontAppPaster paster{workspace, keys, queue, hud};
};

TEST_F(OwnChordsDesktopTest, OwnChordsAreNeverTakenAndAPasteRightAfterAShortcutArrivesIntact)
{
    auto ocr = manager(HotkeyManager::ocrID, setting::ocrShortcut.key, defaultShortcut(setting::ocrShortcut));
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    auto selection = manager(HotkeyManager::selectionID, setting::selectionShortcut.key,
                             defaultShortcut(setting::selectionShortcut));
    for (HotkeyManager* each : {ocr.get(), picker.get(), selection.get()}) {
        each->registerHotkey();
        ASSERT_TRUE(each->isRegistered()) << each->hotkeyID();
    }
    test::PasteTarget target = startPasteTarget();
    pasteboard.clearContents();
    pasteboard.setString("lim", pasteboard_type::string);

    // Paste, copy, and the terminals' paste chord: none is one of the default shortcuts.
    const KeyChord paste{key_code::v, modifier_flag::command};
    for (const KeyChord& chord : {paste, KeyChord{key_code::c, modifier_flag::command},
                                  KeyChord{key_code::v, modifier_flag::command | modifier_flag::shift}})
        ASSERT_TRUE(keys.postChord(chord));
    EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output).find("lim") != std::string::npos; }))
        << test::readFile(target.output);
    test::spin(0.3);
    EXPECT_TRUE(fired.empty());

    // The picker's action pastes as soon as the application pastes, while the user still holds the
    // shortcut's modifiers.
    int pastes = 0;
    picker->onTrigger = [&] {
        ++pastes;
        pasteboard.clearContents();
        pasteboard.setString("[" + std::to_string(pastes) + "]", pasteboard_type::string);
        paster.activateAndPaste(target.app, FrontAppPaster::pickerDelay);
    };
    xdotool({"keydown", "ctrl+alt"});
    xdotool({"key", "v"});
    const bool arrivedAfterModifiers =
        waitUntil([&] { return test::readFile(target.output).find("[1]") != std::string::npos; });
    xdotool({"keyup", "ctrl+alt"});
    EXPECT_TRUE(arrivedAfterModifiers) << test::readFile(target.output);

    test::spin(0.3);
    EXPECT_EQ(pastes, 1) << "a synthetic paste must not set the shortcut off again";
    EXPECT_EQ(test::readFile(target.output), "lim[1]");

    // And while the user still holds the shortcut's letter, which is the chord's own key here: the
    // server takes a press of a key that is down for a repeat, which it drops where keys do not
    // repeat, so the key is let go of first.
    xdotool({"keydown", "ctrl+alt+v"});
    const bool arrivedWhileLetterHeld =
        waitUntil([&] { return test::readFile(target.output).find("[2]") != std::string::npos; });
    xdotool({"keyup", "v"});
    xdotool({"keyup", "ctrl+alt"});
    EXPECT_TRUE(arrivedWhileLetterHeld) << test::readFile(target.output);
    test::spin(0.3);
    EXPECT_EQ(pastes, 2);
    EXPECT_EQ(test::readFile(target.output), "lim[1][2]");
    EXPECT_FALSE(hud.isVisible()) << "the paster found the target in front each time";
}

// Key names follow the server's layout and notice when it changes.
class LayoutDesktopTest : public ::testing::Test {
protected:
    ~LayoutDesktopTest() override
    {
        OtherClient().lockGroup(0);
        test::runAndRead("setxkbmap", {"us"});
    }
    XKBKeyboardLayout layout;
};

TEST_F(LayoutDesktopTest, KeyNamesFollowTheServersLayout)
{
    ASSERT_TRUE(test::runAndRead("setxkbmap", {"us"}));
    ASSERT_TRUE(waitUntil([&] { return keyName(33, layout) == "["; }));
    const std::pair<int, const char*> usNames[] = {
        {0, "A"},       {16, "Y"},      {49, "Space"},   {36, "\u21A9"}, {48, "\u21E5"},
        {51, "\u232B"}, {53, "\u238B"}, {117, "\u2326"}, {122, "F1"},    {123, "\u2190"},
        {83, "Num1"},   {67, "*"},      {42, "\\"},      {50, "`"},
    };
    for (const auto& [code, name] : usNames)
        EXPECT_EQ(keyName(code, layout), name) << code;
    EXPECT_EQ(displayString({33, 0x120000}, layout), "\u21E7\u2318[");

    // Norwegian: the key right of P gives å, the key right of Å a dead diaeresis.
    ASSERT_TRUE(test::runAndRead("setxkbmap", {"no"}));
    ASSERT_TRUE(waitUntil([&] { return keyName(33, layout) == "\u00C5"; })) << keyName(33, layout);
    EXPECT_EQ(displayString({33, 0x120000}, layout), "\u21E7\u2318\u00C5");
    EXPECT_EQ(keyName(41, layout), "\u00D8");
    EXPECT_EQ(keyName(39, layout), "\u00C6");
    EXPECT_EQ(keyName(30, layout), "\u00A8");

    // Two layouts: the second group's names once the server switches to it.
    ASSERT_TRUE(test::runAndRead("setxkbmap", {"-layout", "us,de"}));
    ASSERT_TRUE(waitUntil([&] { return keyName(33, layout) == "["; })) << keyName(33, layout);
    EXPECT_EQ(keyName(16, layout), "Y");
    OtherClient().lockGroup(1);
    EXPECT_TRUE(waitUntil([&] { return keyName(16, layout) == "Z"; })) << keyName(16, layout);
    EXPECT_EQ(keyName(33, layout), "\u00DC");
}

} // namespace
} // namespace brimla
