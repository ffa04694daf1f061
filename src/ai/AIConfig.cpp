/*
 * Resolves the provider, models and key of one AI call from the settings. The keychain is read
 * only in current(), which builds on chosen().
 */
#include "ai/AIConfig.h"

#include "ai/Keychain.h"
#include "base/Text.h"
#include "platform/SettingKeys.h"
#include "platform/UserSettings.h"

namespace brimla {

AIConfig::Selection AIConfig::chosen(const UserSettings& settings)
{
    Selection selection;
    // An absent setting keeps the struct's default, Anthropic; a stored value that names no
    // provider also falls back to Anthropic.
    if (std::optional<std::string> raw = settings.string(setting::aiProvider.key))
        selection.provider = aiProviderFromRaw(*raw).value_or(AIProvider::anthropic);
    selection.model = model(selection.provider, settings);
    selection.visionModel = visionModel(selection.provider, selection.model);
    return selection;
}

AIConfig::Selection AIConfig::current(const UserSettings& settings, Keychain& keychain)
{
    Selection selection = chosen(settings);
    selection.apiKey = keychain.get(keychainAccount(selection.provider));
    return selection;
}

std::string AIConfig::model(AIProvider provider, const UserSettings& settings)
{
    // An absent setting reads as empty, so it takes the default model just like a blank one.
    const std::string stored = settings.string(modelSettingsKey(provider)).value_or(std::string());
    const std::string_view trimmed = text::trimSpacesAndNewlines(stored);
    if (trimmed.empty())
        return std::string(defaultModel(provider));
    // Retired model ids that settings may still hold, whichever provider's key holds them.
    if (trimmed == "claude-sonnet-4-6")
        return "claude-sonnet-5";
    if (trimmed == "claude-opus-4-8")
        return "claude-opus-5";
    return std::string(trimmed);
}

std::string AIConfig::visionModel(AIProvider provider, std::string_view model)
{
    // Only Anthropic's Haiku is raised, so "claude-haiku-4-5" chosen under OpenAI passes through
    // unchanged.
    if (provider == AIProvider::anthropic && model == "claude-haiku-4-5")
        return "claude-sonnet-5";
    return std::string(model);
}

} // namespace brimla
