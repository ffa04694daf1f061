/*
 * Checks the Carbon modifier translation, HotkeyManager registration, dispatch and teardown
 * against a fake hotkey service, and the ShortcutRecorder's key filtering. Each fixture manager
 * reads its shortcut through ShortcutStore from in-memory settings every time registerHotkey runs,
 * so a test changes the shortcut by saving to those settings. Presses go through the fake service
 * to the installed handlers. A matching manager only posts its action to the manual main queue,
 * and the action shows up in fired only after queue.runPending.
 */
#include "shortcuts/HotkeyManager.h"

#include "adapters/fake/FakeHotkeyService.h"
#include "adapters/fake/FakeKeyboardLayout.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "base/ManualMainQueue.h"
#include "platform/KeyEvents.h"
#include "shortcuts/ShortcutRecorder.h"
#include "shortcuts/ShortcutStore.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>
#include <memory>

namespace brimla {
namespace {

TEST(CarbonModifiersTest, TranslatesTheFourModifiersAndDropsOtherBits)
{
    // Pairs of modifier flags and the Carbon mask expected. From them, command 0x100000 maps to
    // 0x100, shift 0x20000 to 0x200, option 0x80000 to 0x800 and control 0x40000 to 0x1000. So
    // shift + command gives 0x200 + 0x100 = 0x300 = 768, and all four give 0x1B00.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x120000, 768},                        // shift + command
        {0x180000, 2304},                       // option + command
        {0x40000, 0x1000},                      // control
        {0x1E0000, 0x1B00},                     // all four
        {0x10000 | 0x800000 | 0x100000, 0x100}, // caps lock and function bits dropped
        {0, 0},
    };
    for (const auto& [modifiers, expected] : cases)
        EXPECT_EQ(HotkeyManager::carbonModifiers(modifiers), expected) << std::hex << modifiers;
}

class HotkeyManagerTest : public ::testing::Test {
protected:
    // Builds a manager whose loader reads key from the fixture's settings, with fallback as the
    // default; the loader runs at each registration, not here. Its trigger appends id to fired, so
    // tests see which manager's action ran and in what order.
    std::unique_ptr<HotkeyManager> manager(std::uint32_t id, std::string_view key, StoredShortcut fallback)
    {
        auto made = std::make_unique<HotkeyManager>(
            HotkeyManager::Services{hotkeys, layout, queue}, id,
            [this, key, fallback] { return ShortcutStore::load(settings, key, fallback); });
        made->onTrigger = [this, id] { fired.push_back(id); };
        return made;
    }

    ManualClock clock;
    // Posted work waits here until a test calls runPending, which lets a test look at the state
    // between a press and its action.
    ManualMainQueue queue{clock};
    FakeHotkeyService hotkeys;
    FakeKeyboardLayout layout;
    MemoryUserSettings settings;
    std::vector<std::uint32_t> fired;
    // Collects log lines by category, so tests can check exact messages with contains.
    test::CapturingLogSink log;
};

TEST_F(HotkeyManagerTest, RegistersTheStoredShortcutAndFiresOnlyItsOwnActionOnTheMainQueue)
{
    // Nothing is saved in settings yet, so these fallbacks are the shortcuts that get registered.
    auto ocr = manager(HotkeyManager::ocrID, setting::ocrShortcut.key, {17, 0x180000});
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key, {9, 0x120000});
    ocr->registerHotkey();
    picker->registerHotkey();

    // Option + command 0x180000 is registered as Carbon 2304, and shift + command 0x120000 as 768.
    // Each identifier pairs the manager's signature with its id, 1 for the OCR manager.
    const auto registrations = hotkeys.registrations();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].keyCode, 17u);
    EXPECT_EQ(registrations[0].modifiers, 2304u);
    EXPECT_EQ(registrations[0].identifier, (HotkeyIdentifier{0x42434244, 1}));
    EXPECT_EQ(registrations[1].keyCode, 9u);
    EXPECT_EQ(registrations[1].modifiers, 768u);
    EXPECT_TRUE(log.contains("Hotkey", "Registered hotkey id=1: \u2325\u2318T (keyCode=17, mods=2304)"));
    EXPECT_TRUE(log.contains("Hotkey", "Registered hotkey id=2: \u21E7\u2318V (keyCode=9, mods=768)"));

    // The press reaches the picker's handler (installed last) first, then the OCR's, which takes it.
    EXPECT_EQ(hotkeys.press(17, 2304), hotkey_status::noError);
    EXPECT_TRUE(fired.empty()) << "the action runs from the main queue, not inside the callback";
    queue.runPending();
    EXPECT_EQ(fired, std::vector<std::uint32_t>{1});
    EXPECT_EQ(hotkeys.press(9, 768), hotkey_status::noError);
    queue.runPending();
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{1, 2}));

    // An id no manager has passes through all of them; the signature is not compared.
    EXPECT_EQ(hotkeys.deliver({0x42434244, 7}), hotkey_status::eventNotHandled);
    EXPECT_EQ(hotkeys.deliver({0, 2}), hotkey_status::noError);
    queue.runPending();
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{1, 2, 2}));
}

TEST_F(HotkeyManagerTest, RegisteringAgainReplacesTheRegistrationAndInstallsOneHandler)
{
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    picker->registerHotkey();
    picker->registerHotkey();
    EXPECT_EQ(hotkeys.registrations().size(), 1u);
    EXPECT_EQ(hotkeys.handlerCount(), 1u);
    EXPECT_EQ(picker->registrationError(), std::nullopt);

    // A changed shortcut is read at the next registration.
    ASSERT_TRUE(ShortcutStore::save(settings, {31, 0x140000}, setting::pickerShortcut.key));
    picker->registerHotkey();
    ASSERT_EQ(hotkeys.registrations().size(), 1u);
    EXPECT_EQ(hotkeys.registrations()[0].keyCode, 31u);
    EXPECT_EQ(hotkeys.registrations()[0].modifiers, 0x1100u);

    picker->unregister();
    EXPECT_TRUE(hotkeys.registrations().empty());
    EXPECT_FALSE(picker->isRegistered());
}

TEST_F(HotkeyManagerTest, RefusedRegistrationsSayWhyAndAClearedShortcutClearsTheError)
{
    auto picker = manager(HotkeyManager::pickerID, setting::pickerShortcut.key,
                          defaultShortcut(setting::pickerShortcut));
    // Occupies the picker's default, keyCode 9 with Carbon option + command 0x900. The fake
    // refuses it with -9878, which the manager reports as the in-use message.
    hotkeys.takeInOtherApplication(9, 0x900);
    picker->registerHotkey();
    EXPECT_FALSE(picker->isRegistered());
    EXPECT_EQ(picker->registrationError(), "Already in use by another app");
    EXPECT_TRUE(log.contains("Hotkey", "RegisterEventHotKey failed (id=2): -9878"));

    // Only the next registration fails, and with a code that gets no special text, so the message
    // falls back to the generic form that carries the number.
    hotkeys.failNextRegistration(-50);
    ASSERT_TRUE(ShortcutStore::save(settings, {123, 0x100000}, setting::pickerShortcut.key));
    picker->registerHotkey();
    EXPECT_EQ(picker->registrationError(), "Registration failed (error -50)");

    // An unset shortcut skips registration and also clears the error left by the earlier failure.
    ASSERT_TRUE(ShortcutStore::save(settings, StoredShortcut::unset(), setting::pickerShortcut.key));
    picker->registerHotkey();
    EXPECT_FALSE(picker->isRegistered());
    EXPECT_EQ(picker->registrationError(), std::nullopt);
    EXPECT_TRUE(log.contains("Hotkey", "No shortcut configured (id=2) \u2014 skipping registration"));
    EXPECT_TRUE(hotkeys.registrations().empty());
}

TEST_F(HotkeyManagerTest, AFailedHandlerInstallationIsOnlyLogged)
{
    auto ocr = manager(HotkeyManager::ocrID, setting::ocrShortcut.key, defaultShortcut(setting::ocrShortcut));
    // The OCR default, keyCode 31 with 0x900, is taken, so the OCR manager registers nothing. The
    // empty list at the end therefore depends on the selection manager alone.
    hotkeys.takeInOtherApplication(31, 0x900);
    ocr->registerHotkey();
    ASSERT_EQ(ocr->registrationError(), "Already in use by another app");

    // The next handler installation fails. The selection manager then skips registration and sets
    // no registrationError, so the failure shows only in the log.
    hotkeys.failHandlerInstallation(-9868);
    auto selection = manager(HotkeyManager::selectionID, setting::selectionShortcut.key,
                             defaultShortcut(setting::selectionShortcut));
    selection->registerHotkey();
    EXPECT_TRUE(log.contains("Hotkey", "InstallEventHandler failed: -9868"));
    EXPECT_FALSE(selection->isRegistered());
    EXPECT_EQ(selection->registrationError(), std::nullopt);
    EXPECT_TRUE(hotkeys.registrations().empty());
}

TEST_F(HotkeyManagerTest, AManagerGoneBeforeItsPressRunsNothingAndPassesPressesOn)
{
    auto ocr = manager(HotkeyManager::ocrID, setting::ocrShortcut.key, defaultShortcut(setting::ocrShortcut));
    ocr->registerHotkey();
    // The press matches and its action is posted, but it has not run yet.
    EXPECT_EQ(hotkeys.press(31, 0x900), hotkey_status::noError);
    ocr.reset(); // the posted action must not run on a destroyed manager
    queue.runPending();
    EXPECT_TRUE(fired.empty());
    // Destroying the manager removes its registration and its handler, so a later event carrying
    // its own id is passed on as not handled.
    EXPECT_TRUE(hotkeys.registrations().empty());
    EXPECT_EQ(hotkeys.deliver({HotkeyManager::signature, HotkeyManager::ocrID}),
              hotkey_status::eventNotHandled);
}

TEST(ShortcutRecorderTest, RecordsOnlyAKeyWithCommandOrControlAndKeepsOnlyTheFourModifiers)
{
    // Starts idle. mouseDown begins recording, and a keyDown ends it only when command or control
    // is held.
    ShortcutRecorder recorder;
    std::vector<StoredShortcut> reported;
    recorder.onChanged = [&](const StoredShortcut& shortcut) { reported.push_back(shortcut); };

    recorder.keyDown(0, modifier_flag::command); // not recording: ignored
    EXPECT_TRUE(reported.empty());

    recorder.mouseDown();
    ASSERT_TRUE(recorder.isRecording());
    // Each is rejected because neither command nor control is held, so recording goes on and the
    // shortcut stays unset.
    const std::pair<int, std::uint32_t> ignored[] = {
        {53, 0},                    // Escape does not cancel
        {51, 0},                    // nor Delete
        {0, modifier_flag::shift},  // shift + A
        {0, modifier_flag::option}, // option + A
        {0, modifier_flag::option | modifier_flag::shift},
        {0, 0x10000}, // caps lock alone
    };
    for (const auto& [keyCode, modifiers] : ignored)
        recorder.keyDown(keyCode, modifiers);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(recorder.shortcut, StoredShortcut::unset());

    recorder.keyDown(0, modifier_flag::command);
    EXPECT_FALSE(recorder.isRecording());
    // modifier_flag::command is 0x100000 and is stored unchanged as the shortcut's modifiers.
    EXPECT_EQ(reported, std::vector<StoredShortcut>{(StoredShortcut{0, 0x100000})});

    // Caps Lock (0x10000), the function key (0x800000) and any other state never reach the shortcut.
    recorder.mouseDown();
    // Control 0x40000 + shift 0x20000 = 0x60000 is kept, while 0x10000, 0x800000 and 0x100 are
    // masked off.
    recorder.keyDown(40, modifier_flag::control | modifier_flag::shift | 0x10000 | 0x800000 | 0x100);
    EXPECT_EQ(recorder.shortcut, (StoredShortcut{40, 0x60000}));

    // Losing the focus ends recording and reports nothing.
    recorder.mouseDown();
    recorder.focusLost();
    // After focusLost this keyDown is ignored, so only the two earlier shortcuts were ever
    // reported.
    recorder.keyDown(9, modifier_flag::command);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(reported.size(), 2u);
}

} // namespace
} // namespace brimla
