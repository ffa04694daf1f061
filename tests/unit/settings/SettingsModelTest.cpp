#include "settings/SettingsModel.h"

#include "adapters/fake/FakeHotkeyService.h"
#include "adapters/fake/FakeKeyboardLayout.h"
#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/linux/files/XDGAutostart.h"
#include "ai/AIClient.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"
#include "support/Files.h"
#include "support/PickerTestSupport.h"
#include "support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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
    // Waits for the check's answer from the client's worker thread and delivers it.
    void deliverVerifyAnswer()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (queue.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        queue.runPending();
    }
    std::vector<std::string> sentKeys() const
    {
        std::vector<std::string> keys;
        for (const HTTPRequest& request : transport.requests())
            for (const auto& [name, value] : request.headers)
                if (name == "x-api-key")
                    keys.push_back(value);
        return keys;
    }

    test::TempDir home;
    ManualClock clock;
    ManualMainQueue queue{clock};
    test::ManualTaskRunner runner{queue};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    test::RecordingHTTPTransport transport{test::jsonResponse(
        200, R"({"content": [{"type": "text", "text": "OK"}], "stop_reason": "end_turn"})")};
    AIClient aiClient{transport, AIEndpoints::allAt("http://127.0.0.1:9")};
    FakeKeyboardLayout layout;
    FakeHotkeyService hotkeys;
    HotkeyManager pickerHotkey{{hotkeys, layout, queue}, HotkeyManager::pickerID, [this] {
                                   return ShortcutStore::load(settings, setting::pickerShortcut);
                               }};
    XDGAutostart autostart{home / "config", "/opt/Brimla Clipboard/bin/brimla-clipboard"};
    SettingsModel model{{settings, keychain, aiClient, runner, autostart, layout, queue},
                        {{"Clipboard picker", setting::pickerShortcut, &pickerHotkey}},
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

// A size stored elsewhere (`brimla settings set maxHistoryItems 250`) is shown among the choices
// by its value, and opening the window leaves it stored.
TEST_F(SettingsModelTest, AStoredHistorySizeThatIsNoChoiceIsShownAsItIs)
{
    struct Case {
        std::int64_t stored;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {500, {"100", "500", "1,000", "Unlimited"}},
        {0, {"100", "500", "1,000", "Unlimited"}},
        {250, {"100", "250", "500", "1,000", "Unlimited"}},
        {50, {"50", "100", "500", "1,000", "Unlimited"}},
        {12500, {"100", "500", "1,000", "12,500", "Unlimited"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(settings.setValue("maxHistoryItems", c.stored).ok());
        model.refresh();
        settle();
        std::vector<std::string> labels;
        std::size_t holdingTheStoredSize = 0;
        for (const auto& choice : model.historySizeChoices()) {
            labels.push_back(choice.label);
            holdingTheStoredSize += choice.value == c.stored ? 1 : 0;
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(holdingTheStoredSize, 1u);
        EXPECT_EQ(model.maxItems(), c.stored);
        EXPECT_EQ(settings.integer("maxHistoryItems"), c.stored);
    }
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
    EXPECT_EQ(settings.value("launchAtLogin"), SettingValue(true));
    const std::string entry = test::readFile(autostart.entryFile());
    EXPECT_NE(entry.find("Exec=\"/opt/Brimla Clipboard/bin/brimla-clipboard\"\n"), std::string::npos)
        << entry;
    model.setLaunchAtLogin(false);
    EXPECT_FALSE(model.launchAtLogin());
    EXPECT_EQ(settings.value("launchAtLogin"), SettingValue(false));
    EXPECT_FALSE(std::filesystem::exists(autostart.entryFile()));

    // Turned on elsewhere (the desktop's own settings): the window reads it when it opens.
    ASSERT_TRUE(autostart.enable().ok());
    model.refresh();
    EXPECT_TRUE(model.launchAtLogin());
    EXPECT_EQ(settings.value("launchAtLogin"), SettingValue(true));

    // Where the autostart folder should be, a file: the entry cannot be written.
    std::filesystem::remove_all(home / "config" / "autostart");
    test::writeFile(home / "config" / "autostart", "not a folder");
    model.setLaunchAtLogin(true);
    EXPECT_FALSE(model.launchAtLogin());
    EXPECT_EQ(settings.value("launchAtLogin"), SettingValue(false));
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

// What the user types wins over the stored key still being read: the read lands on nothing.
TEST_F(SettingsModelTest, AKeyTypedWhileTheStoredOneIsReadIsKept)
{
    secrets.put("anthropicAPIKey", "sk-ant-stored");
    model.refresh();
    model.setAPIKey("sk-ant-typed");
    settle();
    EXPECT_EQ(model.apiKey(), "sk-ant-typed");
    EXPECT_FALSE(model.isLoadingKey());
    EXPECT_EQ(secrets.lookup("anthropicAPIKey").value(), std::optional<std::string>("sk-ant-typed"));
}

// The keyring can block while it asks for its password: what the window reads on the main
// thread comes from the settings alone, and the key arrives from the runner. Work on the manual
// runner runs only in settle(), so any look-up before it was made on the calling thread.
TEST_F(SettingsModelTest, TheKeyringIsReadOnlyOnTheRunner)
{
    secrets.put("openaiAPIKey", "sk-openai-two");
    model.refresh();
    model.setProvider(AIProvider::openai);
    model.chooseModel("gpt-5.6-terra");
    model.runVerify();
    EXPECT_EQ(model.provider(), AIProvider::openai);
    EXPECT_EQ(model.model(), "gpt-5.6-terra");
    EXPECT_EQ(model.apiKeyLabel(), "OpenAI API key");
    EXPECT_TRUE(model.isLoadingKey());
    EXPECT_EQ(secrets.lookupCount(), 0) << "the keyring was read on the main thread";

    settle();
    EXPECT_EQ(model.apiKey(), "sk-openai-two");
    EXPECT_GE(secrets.lookupCount(), 1);
}

// A key removed in the window and then stored by the command-line tool is shown at the next
// opening, without a restart.
TEST_F(SettingsModelTest, AKeyClearedHereAndStoredElsewhereShowsAtTheNextOpening)
{
    secrets.put("anthropicAPIKey", "sk-ant-one");
    model.refresh();
    settle();
    model.setAPIKey("");
    settle();
    model.refresh();
    settle();
    EXPECT_EQ(model.apiKey(), "");

    secrets.put("anthropicAPIKey", "sk-ant-from-the-tool");
    model.refresh();
    settle();
    EXPECT_EQ(model.apiKey(), "sk-ant-from-the-tool");
}

TEST_F(SettingsModelTest, RecordingAShortcutRegistersItAgainAndATakenOneSaysSo)
{
    pickerHotkey.registerHotkey();
    ASSERT_TRUE(pickerHotkey.isRegistered());
    const StoredShortcut commandShiftK{40, 0x100000 | 0x20000};
    model.setShortcut(0, commandShiftK);
    EXPECT_EQ(model.shortcut(0), commandShiftK);
    EXPECT_EQ(pickerHotkey.shortcut(), commandShiftK) << "the hotkey holds what was stored";
    ASSERT_EQ(hotkeys.registrations().size(), 1u);
    EXPECT_EQ(hotkeys.registrations()[0].keyCode, 40u);
    EXPECT_EQ(model.shortcutError(0), std::nullopt);

    // A taken shortcut is stored all the same, and shown with the reason it is not in effect.
    hotkeys.takeInOtherApplication(31, 0x900); // ⌥⌘O
    model.setShortcut(0, {31, 0x180000});
    EXPECT_EQ(model.shortcutError(0), "Already in use by another app");
    EXPECT_EQ(model.shortcut(0), (StoredShortcut{31, 0x180000}));
    EXPECT_EQ(ShortcutStore::load(settings, setting::pickerShortcut), model.shortcut(0));
    EXPECT_TRUE(hotkeys.registrations().empty());

    model.setShortcut(0, StoredShortcut::unset());
    EXPECT_EQ(model.shortcutError(0), std::nullopt);
    EXPECT_EQ(model.shortcut(0), StoredShortcut::unset());
    EXPECT_TRUE(hotkeys.registrations().empty());
}

// A shortcut that cannot be stored is not the one shown or registered: the row shows what the
// settings give back, which the hotkey holds.
TEST_F(SettingsModelTest, AShortcutThatCannotBeStoredIsNeitherShownNorRegistered)
{
    const StoredShortcut commandShiftK{40, 0x120000};
    model.setShortcut(0, commandShiftK);
    settings.setRefusesWrites(true);
    model.setShortcut(0, {11, 0x100000}); // ⌘B
    EXPECT_EQ(model.shortcut(0), commandShiftK);
    EXPECT_EQ(pickerHotkey.shortcut(), commandShiftK);
    ASSERT_EQ(hotkeys.registrations().size(), 1u);
    EXPECT_EQ(hotkeys.registrations()[0].keyCode, 40u);
    EXPECT_EQ(model.shortcutError(0), std::nullopt);
}

TEST_F(SettingsModelTest, VerifyWaitsForTheKeyStillBeingRead)
{
    secrets.put("anthropicAPIKey", "sk-ant-one");
    model.refresh(); // the key is read on the runner
    ASSERT_TRUE(model.isLoadingKey());
    model.runVerify();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::running);
    settle(); // the key arrives, and the check goes out with it
    deliverVerifyAnswer();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::succeeded) << model.verifyMessage();
    EXPECT_EQ(model.verifyMessage(), model.model() + " works");
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"sk-ant-one"});

    // A key typed while the read is on its way is the one checked.
    model.refresh();
    model.runVerify();
    model.setAPIKey("sk-ant-typed");
    deliverVerifyAnswer();
    settle();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::succeeded) << model.verifyMessage();
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"sk-ant-one", "sk-ant-typed"}));
}

TEST_F(SettingsModelTest, ChoosingAnotherProviderClearsTheCheck)
{
    secrets.put("anthropicAPIKey", "sk-ant-one");
    model.refresh();
    settle();
    // The answer of a check for the previous provider does not land on the new one.
    model.runVerify();
    model.setProvider(AIProvider::openai);
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::idle);
    deliverVerifyAnswer();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::idle);
    EXPECT_EQ(model.verifyMessage(), "");

    // Nor does a check still waiting for the previous provider's key.
    model.setProvider(AIProvider::anthropic);
    model.runVerify();
    model.setProvider(AIProvider::gemini);
    settle();
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::idle);
    EXPECT_EQ(sentKeys().size(), 1u);

    // A result shown goes too.
    model.setProvider(AIProvider::anthropic);
    settle();
    model.runVerify();
    deliverVerifyAnswer();
    ASSERT_EQ(model.verifyState(), SettingsModel::VerifyState::succeeded);
    model.setProvider(AIProvider::openai);
    EXPECT_EQ(model.verifyState(), SettingsModel::VerifyState::idle);
    EXPECT_EQ(model.verifyMessage(), "");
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
