#pragma once

#include "ai/AIProvider.h"
#include "base/CurrentTask.h"
#include "base/Lifetime.h"
#include "history/StoreOpening.h"
#include "ocr/OCREngine.h"
#include "platform/SettingKeys.h"
#include "shortcuts/StoredShortcut.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

class AIClient;
class HotkeyManager;
class KeyboardLayout;
class Keychain;
class LoginItemService;
class MainQueue;
class TaskRunner;
class UserSettings;

// The settings window's logic: every value it shows, read from and written to the user settings,
// the Secret Service and the login item; the shortcuts, re-registered when recorded; the check that
// the chosen AI provider answers; and the window's texts. Main thread only; the Secret Service is
// read and written on the task runner, since it can block.
class SettingsModel final {
public:
    struct Services {
        UserSettings& settings;
        Keychain& keychain;
        AIClient& aiClient;
        TaskRunner& keyRunner;
        LoginItemService& loginItem;
        const KeyboardLayout& layout;
        MainQueue& queue;
    };
    // A shortcut row: its label, where it is stored, and the hotkey that follows it (none in tests
    // that do not register).
    struct ShortcutRow {
        std::string label;
        ShortcutSetting setting;
        HotkeyManager* hotkey = nullptr;
    };
    struct HistorySize {
        std::string label;
        std::int64_t value;
    };
    enum class VerifyState { idle, running, succeeded, failed };

    // `homepageURL` is the project's web page the version line links to; empty shows no link.
    SettingsModel(Services services, std::vector<ShortcutRow> shortcuts, StoreState storeState,
                  std::filesystem::path storeFolder, std::string homepageURL = builtHomepageURL());
    ~SettingsModel();
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    // Called after anything the window shows has changed (a key read, a check answered).
    std::function<void()> onChange;

    // What the window reads when it opens: the login item's state and the provider's key.
    void refresh();

    static const std::vector<HistorySize>& historySizes(); // "100", "500", "1,000", "Unlimited" (0)
    // The sizes to choose from: the four above, and the stored size among them by its value when
    // it is none of them (set with the command-line tool), so that opening the window shows it.
    std::vector<HistorySize> historySizeChoices() const;
    std::int64_t maxItems() const;
    void setMaxItems(std::int64_t value);

    bool launchAtLogin() const { return m_launchAtLogin; }
    // Turns the login item on or off; when that fails, the state is read back as it really is. The
    // state read back is also kept in the "launchAtLogin" setting.
    void setLaunchAtLogin(bool on);

    // Shown only when the history was reset on launch.
    std::optional<std::string> storeResetNotice() const;

    const std::vector<ShortcutRow>& shortcutRows() const { return m_shortcuts; }
    // The row's shortcut as its hotkey holds it (as last loaded from the settings), else as stored.
    StoredShortcut shortcut(std::size_t row) const;
    // Stores the shortcut (unset clears it), has the row's hotkey load it back from the settings
    // and registers it again. What shortcut() gives after this is what was stored, not what was
    // asked for: a shortcut that could not be stored leaves the previous one.
    void setShortcut(std::size_t row, const StoredShortcut& shortcut);
    // Why the row's hotkey could not be registered ("Already in use by another app"); the row's
    // shortcut is then stored but not in effect.
    std::optional<std::string> shortcutError(std::size_t row) const;

    struct OCRChoice {
        OCREngine engine;
        std::string label;
    };
    static const std::vector<OCRChoice>& ocrChoices(); // "Auto", "Tesseract", the built-in recogniser
    OCREngine ocrEngine() const;
    void setOCREngine(OCREngine engine);
    static std::string ocrCaption();
    // "Tesseract: <path>", or how to install it.
    static std::string tesseractStatus();

    std::string targetLanguage() const;
    std::string secondaryLanguage() const;
    void setTargetLanguage(const std::string& language);
    void setSecondaryLanguage(const std::string& language);

    AIProvider provider() const;
    // Chooses the provider and loads its own key and model.
    void setProvider(AIProvider provider);
    std::string model() const;
    bool useCustomModel() const { return m_useCustomModel; }
    void chooseModel(const std::string& presetID);
    // The custom entry: shows the "Model id" field, whose text is the model id.
    void chooseCustomModel();
    void setCustomModel(const std::string& id);
    // The key as shown in the field: the stored one until the user edits it.
    const std::string& apiKey() const { return m_apiKey; }
    bool isLoadingKey() const { return m_loadingKey; }
    // Stores the key under the provider's account; an empty key removes it.
    void setAPIKey(const std::string& key);
    std::string apiKeyLabel() const; // "Anthropic API key"

    VerifyState verifyState() const { return m_verifyState; }
    // "<model> works" after success, the error's description after a failure.
    const std::string& verifyMessage() const { return m_verifyMessage; }
    // Checks that the provider answers with its key. While the key is still being read the check
    // is running and waits for it. Choosing another provider clears the check and its result.
    void runVerify();

    std::string explanation() const;
    static std::vector<std::string> privacyLines(const std::filesystem::path& storeFolder);
    std::vector<std::string> privacyLines() const { return privacyLines(m_storeFolder); }
    static std::string versionLine();
    // The project's web page, linked beside the version line; none when the build names none.
    std::optional<std::string> homepageLink() const;
    // The web page this build was configured with (BRIMLA_HOMEPAGE_URL), empty when none.
    static std::string builtHomepageURL();

private:
    void loadProvider();
    void clearVerify();
    void startVerify();
    void storeLaunchAtLogin();
    std::string shortcutText(const ShortcutSetting& setting) const;

    Services m_services;
    std::vector<ShortcutRow> m_shortcuts;
    StoreState m_storeState;
    std::filesystem::path m_storeFolder;
    bool m_launchAtLogin = false;
    bool m_useCustomModel = false;
    std::string m_apiKey;
    bool m_loadingKey = false;
    CurrentTask m_keyRead; // a key read for an earlier provider choice is dropped
    VerifyState m_verifyState = VerifyState::idle;
    std::string m_verifyMessage;
    CurrentTask m_verify;
    bool m_verifyWaitsForKey = false;
    std::string m_homepageURL;
    Lifetime m_lifetime;
};

// The store folder as the user knows it: "~/" for the home folder.
std::string displayedFolder(const std::filesystem::path& folder);

} // namespace brimla
