/*
 * Keeps the settings window's state in step with the user settings, the login item, the Secret
 * Service and the hotkeys. Most getters read the settings afresh on each call, and most setters
 * write them and only log a failed write through logFailure, so a value that could not be stored
 * simply reads back as before. Choosing a provider clears any connectivity check and reloads that
 * provider's key on the key runner. A CurrentTask id and the Lifetime guard drop key reads and
 * checks that were overtaken or outlived the model. Finished reads and checks call onChange so the
 * window can redraw.
 */
#include "settings/SettingsModel.h"

#include "BuildVersion.h"
#include "ai/AIClient.h"
#include "ai/AIConfig.h"
#include "ai/AIRequest.h"
#include "ai/Keychain.h"
#include "ai/TranslationConfig.h"
#include "base/Log.h"
#include "base/TaskRunner.h"
#include "ocr/OCRSettings.h"
#include "ocr/RecognitionChain.h"
#include "ocr/TesseractTool.h"
#include "platform/LoginItemService.h"
#include "platform/SettingKeys.h"
#include "platform/UserSettings.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"

#include <algorithm>
#include <cstdlib>
#include <variant>

namespace brimla {
namespace {

const Logger& settingsLog()
{
    static const Logger logger("Settings");
    return logger;
}

// A history size as the choices write it: "1,000", "250", "12,500".
std::string sizeLabel(std::int64_t value)
{
    // Negating in unsigned arithmetic is defined even for the most negative value, where negating
    // the signed value would overflow. For -1234 the magnitude is 1234, which is formatted as
    // "1,234" and returned as "-1,234".
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // Commas go in from the right, so the offsets still to come stay valid. "12500" gets one at 2
    // and becomes "12,500". "1000000" gets one at 4 and then at 1, becoming "1,000,000". Three
    // digits or fewer get none.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return value < 0 ? "-" + digits : digits;
}

// Whether `id` is one of the provider's preset ids. loadProvider uses this to decide whether the
// custom model field is shown.
bool isPreset(AIProvider provider, const std::string& id)
{
    const auto& list = presets(provider);
    return std::any_of(list.begin(), list.end(),
                       [&](const AIModelPreset& preset) { return preset.id == id; });
}

// Only a failed status is logged. Callers carry on either way and never report the failure to the
// window.
void logFailure(const Status& status, const char* what)
{
    if (!status)
        settingsLog().error("%s: %s", what, status.error().description.c_str());
}

} // namespace

// With HOME unset or empty the path is returned as it is. With HOME "/home/u", "/home/u/.local/x"
// becomes "~/.local/x". "/home/user2" is left as it is, because the character after the prefix
// must be "/". The home folder itself is also left as it is, because the path must be longer than
// the prefix.
std::string displayedFolder(const std::filesystem::path& folder)
{
    const char* home = std::getenv("HOME");
    const std::string text = folder.string();
    if (home && *home) {
        const std::string prefix = std::filesystem::path(home).lexically_normal().string();
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
            text[prefix.size()] == '/')
            return "~" + text.substr(prefix.size());
    }
    return text;
}

SettingsModel::SettingsModel(Services services, std::vector<ShortcutRow> shortcuts, StoreState storeState,
                             std::filesystem::path storeFolder, std::string homepageURL)
    : m_services(services), m_shortcuts(std::move(shortcuts)), m_storeState(std::move(storeState)),
      m_storeFolder(std::move(storeFolder)), m_homepageURL(std::move(homepageURL))
{
}

SettingsModel::~SettingsModel() = default;

// The login item state is read first so that storeLaunchAtLogin mirrors what really is. Any
// previous check result is cleared before the key is reloaded.
void SettingsModel::refresh()
{
    m_launchAtLogin = m_services.loginItem.isEnabled();
    storeLaunchAtLogin();
    clearVerify();
    loadProvider();
}

const std::vector<SettingsModel::HistorySize>& SettingsModel::historySizes()
{
    static const std::vector<HistorySize> sizes = {
        {"100", 100}, {"500", 500}, {"1,000", 1000}, {"Unlimited", 0}};
    return sizes;
}

std::vector<SettingsModel::HistorySize> SettingsModel::historySizeChoices() const
{
    // The stored size 0 counts as listed, since it matches "Unlimited".
    std::vector<HistorySize> choices = historySizes();
    const std::int64_t stored = maxItems();
    const bool listed = std::any_of(choices.begin(), choices.end(),
                                    [&](const HistorySize& choice) { return choice.value == stored; });
    // With a stored 250, the first choice above it is "500", so "250" goes between "100" and
    // "500". With 5000, none of the counted sizes is larger, so the match is "Unlimited" and
    // "5,000" goes before it. A negative size goes first.
    if (!listed) {
        // Among the counted sizes by its value; "Unlimited" stays last.
        const auto before = std::find_if(choices.begin(), choices.end(), [&](const HistorySize& choice) {
            return choice.value == 0 || choice.value > stored;
        });
        choices.insert(before, HistorySize{sizeLabel(stored), stored});
    }
    return choices;
}

std::int64_t SettingsModel::maxItems() const
{
    return m_services.settings.integer(setting::maxHistoryItems.key);
}

void SettingsModel::setMaxItems(std::int64_t value)
{
    logFailure(m_services.settings.setValue(setting::maxHistoryItems.key, value),
               "Cannot store the history size");
}

void SettingsModel::setLaunchAtLogin(bool on)
{
    // Only the failure is logged here. The line after it reads the real state back for the toggle
    // and the setting.
    const Status changed = on ? m_services.loginItem.enable() : m_services.loginItem.disable();
    logFailure(changed, on ? "Cannot turn launch at login on" : "Cannot turn launch at login off");
    // The toggle shows what is, whatever was asked.
    m_launchAtLogin = m_services.loginItem.isEnabled();
    storeLaunchAtLogin();
}

void SettingsModel::storeLaunchAtLogin()
{
    // The setting mirrors the login item; written only when it differs, so that opening the
    // window rewrites nothing.
    const std::optional<SettingValue> stored = m_services.settings.value(setting::launchAtLogin.key);
    // A missing value, or one stored as another type, is rewritten as a bool.
    if (stored && std::holds_alternative<bool>(*stored) && std::get<bool>(*stored) == m_launchAtLogin)
        return;
    logFailure(m_services.settings.setValue(setting::launchAtLogin.key, m_launchAtLogin),
               "Cannot store launch at login");
}

std::optional<std::string> SettingsModel::storeResetNotice() const
{
    if (!m_storeState.resetBackupName)
        return std::nullopt;
    return "History was reset on launch; the old store is " + *m_storeState.resetBackupName + " in " +
           displayedFolder(m_storeFolder);
}

StoredShortcut SettingsModel::shortcut(std::size_t row) const
{
    // at() throws std::out_of_range for a row past the end; shortcutError and setShortcut behave
    // the same way.
    const ShortcutRow& shown = m_shortcuts.at(row);
    if (shown.hotkey)
        return shown.hotkey->shortcut();
    return ShortcutStore::load(m_services.settings, shown.setting);
}

void SettingsModel::setShortcut(std::size_t row, const StoredShortcut& shortcut)
{
    const ShortcutRow& changed = m_shortcuts.at(row);
    // The hotkey is updated even when the save fails. It then reloads the previous stored
    // shortcut, so the row shows what is really stored.
    logFailure(ShortcutStore::save(m_services.settings, shortcut, changed.setting.key),
               "Cannot store the shortcut");
    if (changed.hotkey) {
        // Read back from the settings, as registerHotkey() reads it: the row then shows the
        // shortcut the hotkey is registered with (or tried to register), never only the one asked for.
        changed.hotkey->setShortcut(changed.hotkey->currentStoredShortcut());
        // Unregistering before registering again frees the old combination first. A failed
        // registration is then reported by shortcutError.
        changed.hotkey->unregister();
        changed.hotkey->registerHotkey();
    }
}

std::optional<std::string> SettingsModel::shortcutError(std::size_t row) const
{
    const ShortcutRow& shown = m_shortcuts.at(row);
    return shown.hotkey ? shown.hotkey->registrationError() : std::nullopt;
}

const std::vector<SettingsModel::OCRChoice>& SettingsModel::ocrChoices()
{
    static const std::vector<OCRChoice> choices = {
        {OCREngine::automatic, "Auto"},
        {OCREngine::tesseract, "Tesseract"},
        {OCREngine::apple, "Built-in recogniser (Tesseract library)"},
    };
    return choices;
}

OCREngine SettingsModel::ocrEngine() const
{
    const std::optional<std::string> raw = m_services.settings.string(setting::ocrEngine.key);
    // A missing setting, or a raw value that names no engine, falls back to automatic.
    return raw ? ocrEngineFromRawValue(*raw).value_or(OCREngine::automatic) : OCREngine::automatic;
}

void SettingsModel::setOCREngine(OCREngine engine)
{
    logFailure(m_services.settings.setValue(setting::ocrEngine.key, std::string(rawValue(engine))),
               "Cannot store the text recogniser");
}

std::string SettingsModel::ocrCaption()
{
    return "Auto: the built-in recogniser when the Norwegian language data is installed, Tesseract without "
           "it.";
}

std::string SettingsModel::tesseractStatus()
{
    // The tool is looked for in the default paths. The first one found is shown.
    if (const auto found = findExecutable(RecognitionChain::defaultToolPaths()))
        return "Tesseract: " + found->string();
    return "Tesseract: not installed \u2014 sudo apt install tesseract-ocr tesseract-ocr-nor";
}

std::string SettingsModel::targetLanguage() const
{
    return TranslationConfig::targetLanguage(m_services.settings);
}

std::string SettingsModel::secondaryLanguage() const
{
    return TranslationConfig::secondaryLanguage(m_services.settings);
}

void SettingsModel::setTargetLanguage(const std::string& language)
{
    logFailure(m_services.settings.setValue(setting::translationTargetLanguage.key, language),
               "Cannot store the language");
}

void SettingsModel::setSecondaryLanguage(const std::string& language)
{
    logFailure(m_services.settings.setValue(setting::translationSecondaryLanguage.key, language),
               "Cannot store the language");
}

AIProvider SettingsModel::provider() const
{
    return AIConfig::chosen(m_services.settings).provider;
}

void SettingsModel::setProvider(AIProvider chosen)
{
    // If this write fails, provider() still gives the old provider, and the key and model reloaded
    // below are the old provider's.
    logFailure(m_services.settings.setValue(setting::aiProvider.key, std::string(rawValue(chosen))),
               "Cannot store the provider");
    clearVerify();
    loadProvider();
}

std::string SettingsModel::model() const
{
    return AIConfig::model(provider(), m_services.settings);
}

void SettingsModel::chooseModel(const std::string& presetID)
{
    m_useCustomModel = false;
    // The model is stored under the current provider's own key, so switching providers keeps each
    // provider's model id.
    logFailure(m_services.settings.setValue(modelSettingsKey(provider()), presetID),
               "Cannot store the model");
}

void SettingsModel::chooseCustomModel()
{
    // Only the custom field is shown; nothing is stored, and model() stays as it was until
    // setCustomModel writes an id.
    m_useCustomModel = true;
}

void SettingsModel::setCustomModel(const std::string& id)
{
    m_useCustomModel = true;
    logFailure(m_services.settings.setValue(modelSettingsKey(provider()), id), "Cannot store the model");
}

void SettingsModel::loadProvider()
{
    const AIProvider current = provider();
    // A stored id that is not one of the provider's presets opens the custom field.
    m_useCustomModel = !isPreset(current, model());
    // The key is read on the runner: a locked keyring may ask for its password first.
    m_apiKey.clear();
    // Until the read finishes the field is empty and isLoadingKey() is true. runVerify uses that
    // flag to defer a check.
    m_loadingKey = true;
    // Each start() makes a new id current, so the continuation below recognises a read that was
    // overtaken by a later loadProvider or by setAPIKey's cancel.
    const CurrentTask::ID keyRead = m_keyRead.start();
    Keychain& keychain = m_services.keychain;
    const std::string account(keychainAccount(current));
    // Only the keychain reference and the account string are used off the main thread; `this` is
    // touched only in the continuation, after the guard and the id have been checked.
    m_services.keyRunner.run([this, guard = m_lifetime.guard(), keyRead, &keychain, account] {
        std::string key = keychain.get(account);
        return TaskRunner::Continuation([this, guard, keyRead, key = std::move(key)] {
            if (guard.expired() || !m_keyRead.isCurrent(keyRead))
                return; // the provider changed meanwhile: that one's key is on its way
            m_apiKey = key;
            m_loadingKey = false;
            // A check asked for while the key was loading starts now, with the key just read.
            if (m_verifyWaitsForKey)
                startVerify();
            if (onChange)
                onChange();
        });
    });
}

void SettingsModel::setAPIKey(const std::string& key)
{
    m_apiKey = key;
    // Cancelling makes the pending read's id stale, so its result can no longer overwrite the
    // typed key.
    m_keyRead.cancel(); // what the user typed wins over a read still on its way
    m_loadingKey = false;
    // Typing a key ends the loading state, so a check that was waiting starts at once with that
    // key.
    if (m_verifyWaitsForKey)
        startVerify();
    Keychain& keychain = m_services.keychain;
    const std::string account(keychainAccount(provider()));
    // The key and account are copied into the job. It returns an empty continuation, so nothing
    // runs on the main side afterwards.
    m_services.keyRunner.run([&keychain, account, key] {
        keychain.set(key, account);
        return TaskRunner::Continuation();
    });
}

std::string SettingsModel::apiKeyLabel() const
{
    return std::string(displayName(provider())) + " API key";
}

void SettingsModel::clearVerify()
{
    // Once cancelled, a check's answer fails isCurrent and is dropped, so it cannot set a result
    // for the new choice.
    m_verify.cancel(); // a check still on its way was for the previous choice
    m_verifyWaitsForKey = false;
    m_verifyState = VerifyState::idle;
    m_verifyMessage.clear();
}

void SettingsModel::runVerify()
{
    m_verify.cancel();
    m_verifyState = VerifyState::running;
    m_verifyMessage.clear();
    // Without the key yet the check would report it missing: it starts when the key is read.
    m_verifyWaitsForKey = m_loadingKey;
    if (!m_verifyWaitsForKey)
        startVerify();
}

void SettingsModel::startVerify()
{
    m_verifyWaitsForKey = false;
    const AIProvider current = provider();
    // The provider and model are taken when the check starts. The success message names the model
    // that was checked, even if the choice changed afterwards.
    const std::string checkedModel = model();
    const CurrentTask::ID check = m_verify.start();
    m_services.aiClient.complete(
        connectivityCheckRequest(checkedModel), current, m_apiKey, m_services.queue,
        [this, guard = m_lifetime.guard(), check, checkedModel](AIResult<std::string> answer) {
            // The answer is dropped after the model is destroyed, and after a later runVerify or
            // clearVerify has replaced or cancelled this check.
            if (guard.expired() || !m_verify.isCurrent(check))
                return;
            if (answer) {
                m_verifyState = VerifyState::succeeded;
                m_verifyMessage = checkedModel + " works";
            } else {
                m_verifyState = VerifyState::failed;
                m_verifyMessage = answer.error().description();
            }
            if (onChange)
                onChange();
        });
}

std::string SettingsModel::shortcutText(const ShortcutSetting& setting) const
{
    // The shortcut is read from the settings and written for the current keyboard layout.
    return displayString(ShortcutStore::load(m_services.settings, setting), m_services.layout);
}

std::string SettingsModel::explanation() const
{
    return "Select text anywhere and press " + shortcutText(setting::selectionShortcut) +
           ": the selection is sent to the model as an instruction (\"ten biggest countries as a list\", "
           "\"markdown this: \u2026\") and the answer replaces it, as formatted text when it has structure. "
           "In "
           "the picker (" +
           shortcutText(setting::pickerShortcut) +
           "), \u2325 + a number translates that item into your primary language, \u2325\u21e7 + a number "
           "into "
           "the second language, and \u2325M / \u2325J structure the clipboard (text or image) into a table; "
           "text results are checked against the source, images can't be, so verify them. On Anthropic, "
           "images always use at least Sonnet 5 \u2014 Haiku misreads small Norwegian text. Each provider "
           "keeps "
           "its own key in your login keyring (Secret Service) and its own model id.";
}

std::vector<std::string> SettingsModel::privacyLines(const std::filesystem::path& storeFolder)
{
    return {
        "Your clipboard history stays on this computer, in " + displayedFolder(storeFolder) + ".",
        "Nothing is sent anywhere unless you ask for it: translate, \u2325M / \u2325J, or an AI chip sends "
        "that "
        "one item's text or image to the provider you picked, with your own API key.",
        "API keys are kept in your login keyring (Secret Service), not in the app's files.",
        "Copies from password managers and other apps that mark the clipboard confidential are never "
        "recorded.",
        "Any item can be deleted with the trash icon or \u2325\u232b, and Clear removes everything.",
        "No account, no analytics, no server of ours.",
    };
}

std::string SettingsModel::versionLine()
{
    // The version and build number are compiled into the build.
    return "Brimla Clipboard " + std::string(build::version) + " (" + std::string(build::number) + ")";
}

std::optional<std::string> SettingsModel::homepageLink() const
{
    // An empty URL, as the constructor receives it by default when the build names none, gives no
    // link.
    if (m_homepageURL.empty())
        return std::nullopt;
    return m_homepageURL;
}

std::string SettingsModel::builtHomepageURL()
{
    return std::string(build::homepageURL);
}

} // namespace brimla
