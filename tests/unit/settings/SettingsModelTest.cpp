#include "settings/SettingsModel.h"

#include "ai/AIClient.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "platform/fake/MemorySecretStore.h"
#include "platform/fake/MemoryUserSettings.h"
#include "platform/linux/files/XDGAutostart.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "unit/picker/PickerTestSupport.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

class SettingsModelTest : public ::testing::Test {
protected:
    SettingsModelTest() { model.refresh(); }

    void settle()
    {
        runner.runAll();
        queue.runPending();
    }

    test::TempDir home;
    ManualClock clock;
    ManualMainQueue queue{clock};
    test::ManualTaskRunner runner{queue};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    AIClient aiClient;
    FakeKeyboardLayout layout;
    FakeHotkeyService hotkeys;
    HotkeyManager pickerHotkey{{hotkeys, layout, queue}, HotkeyManager::pickerID, [this] {
                                   return ShortcutStore::load(settings, shortcut_key::picker,
                                                              default_shortcut::picker);
                               }};
    XDGAutostart autostart{home / "config", "/opt/Brimla Clipboard/bin/brimla-clipboard"};
    SettingsModel model{
        {settings, keychain, aiClient, runner, autostart, layout, queue},
        {{"Clipboard picker", std::string(shortcut_key::picker), default_shortcut::picker, &pickerHotkey}},
        StoreState{},
        home / "data" / "Brimla Clipboard"};
};

TEST_F(SettingsModelTest, UnlimitedHistoryStoresZero)
{
    for (const auto& size : SettingsModel::historySizes()) {
        model.setMaxItems(size.value);
        EXPECT_EQ(settings.integer("maxHistoryItems"), size.value) << size.label;
    }
    EXPECT_EQ(SettingsModel::historySizes().back().label, "Unlimited");
    EXPECT_EQ(settings.integer("maxHistoryItems"), 0);
}

TEST_F(SettingsModelTest, TheOCREngineIsStoredByItsRawValue)
{
    EXPECT_EQ(model.ocrEngine(), OCREngine::automatic);
    for (const auto& choice : SettingsModel::ocrChoices()) {
        model.setOCREngine(choice.engine);
        EXPECT_EQ(settings.string("ocrEngine"), std::string(rawValue(choice.engine))) << choice.label;
        EXPECT_EQ(model.ocrEngine(), choice.engine) << choice.label;
    }
    ASSERT_TRUE(settings.setValue("ocrEngine", std::string("Apple")).ok());
    EXPECT_EQ(model.ocrEngine(), OCREngine::automatic) << "an unknown value is the automatic choice";
    EXPECT_EQ(SettingsModel::tesseractStatus().rfind("Tesseract: ", 0), 0u);
}

// The toggle shows the autostart entry as it is: written with the program quoted, gone when off,
// and still off when the entry cannot be written.
TEST_F(SettingsModelTest, LaunchAtLoginFollowsTheAutostartEntry)
{
    EXPECT_FALSE(model.launchAtLogin());
    model.setLaunchAtLogin(true);
    EXPECT_TRUE(model.launchAtLogin());
    const std::string entry = test::readFile(autostart.entryFile());
    EXPECT_NE(entry.find("Exec=\"/opt/Brimla Clipboard/bin/brimla-clipboard\"\n"), std::string::npos)
        << entry;
    model.setLaunchAtLogin(false);
    EXPECT_FALSE(model.launchAtLogin());
    EXPECT_FALSE(std::filesystem::exists(autostart.entryFile()));

    // Where the autostart folder should be, a file: the entry cannot be written.
    std::filesystem::remove_all(home / "config" / "autostart");
    test::writeFile(home / "config" / "autostart", "not a folder");
    model.setLaunchAtLogin(true);
    EXPECT_FALSE(model.launchAtLogin());
}

TEST_F(SettingsModelTest, SwitchingProviderShowsThatProvidersOwnKeyAndModel)
{
    secrets.put("anthropicAPIKey", "sk-ant-one");
    secrets.put("openaiAPIKey", "sk-openai-two");
    ASSERT_TRUE(settings.setValue("openaiModel", std::string("my-own-model")).ok());
    model.refresh();
    settle();
    EXPECT_EQ(model.apiKey(), "sk-ant-one");
    EXPECT_FALSE(model.useCustomModel());
    EXPECT_EQ(model.apiKeyLabel(), "Anthropic API key");

    model.setProvider(AIProvider::openai);
    EXPECT_EQ(model.apiKey(), "") << "not the previous provider's key while this one's is read";
    settle();
    EXPECT_EQ(model.apiKey(), "sk-openai-two");
    EXPECT_EQ(model.model(), "my-own-model");
    EXPECT_TRUE(model.useCustomModel()) << "a model id that is not a preset is a custom one";
    EXPECT_EQ(model.apiKeyLabel(), "OpenAI API key");

    // A read still on its way when the provider changes again does not land on the new one.
    model.setProvider(AIProvider::gemini);
    model.setProvider(AIProvider::anthropic);
    settle();
    EXPECT_EQ(model.apiKey(), "sk-ant-one");

    model.setAPIKey("");
    settle();
    EXPECT_FALSE(secrets.lookup("anthropicAPIKey").value().has_value()) << "an empty key removes it";
}

TEST_F(SettingsModelTest, RecordingAShortcutRegistersItAgainAndATakenOneSaysSo)
{
    pickerHotkey.registerHotkey();
    ASSERT_TRUE(pickerHotkey.isRegistered());
    const StoredShortcut commandShiftK{40, 0x100000 | 0x20000};
    model.setShortcut(0, commandShiftK);
    EXPECT_EQ(model.shortcut(0), commandShiftK);
    ASSERT_EQ(hotkeys.registrations().size(), 1u);
    EXPECT_EQ(hotkeys.registrations()[0].keyCode, 40u);
    EXPECT_EQ(model.shortcutError(0), std::nullopt);

    hotkeys.takeInOtherApplication(31, 0x900); // ⌥⌘O
    model.setShortcut(0, {31, 0x180000});
    EXPECT_EQ(model.shortcutError(0), "Already in use by another app");
    EXPECT_TRUE(hotkeys.registrations().empty());

    model.setShortcut(0, StoredShortcut::unset());
    EXPECT_EQ(model.shortcutError(0), std::nullopt);
    EXPECT_TRUE(hotkeys.registrations().empty());
}

TEST_F(SettingsModelTest, TheResetNoticeShowsOnlyAfterAReset)
{
    EXPECT_EQ(model.storeResetNotice(), std::nullopt) << "a normal start";
    const char* homeFolder = std::getenv("HOME");
    ASSERT_TRUE(homeFolder);
    SettingsModel afterReset{{settings, keychain, aiClient, runner, autostart, layout, queue},
                             {},
                             StoreState{"backup-1800000000-clipboard.store"},
                             std::filesystem::path(homeFolder) / ".local/share/Brimla Clipboard"};
    EXPECT_EQ(afterReset.storeResetNotice(),
              "History was reset on launch; the old store is "
              "backup-1800000000-clipboard.store in ~/.local/share/Brimla Clipboard");
}

TEST(SettingsTextsTest, NoticeAndPrivacyNameTheStoreFolderFromHome)
{
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    const std::filesystem::path folder = std::filesystem::path(home) / ".local/share/Brimla Clipboard";
    EXPECT_EQ(SettingsModel::privacyLines(folder).front(),
              "Your clipboard history stays on this computer, in ~/.local/share/Brimla Clipboard.");
    EXPECT_EQ(displayedFolder("/srv/store"), "/srv/store");
    EXPECT_EQ(SettingsModel::versionLine().rfind("Brimla Clipboard 0.", 0), 0u)
        << SettingsModel::versionLine();
}

} // namespace
} // namespace brimla
