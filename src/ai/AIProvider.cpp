/*
 * Answers every per-provider question from two tables indexed by the enum's value, so each table's
 * rows must stay in the order anthropic, openai, gemini.
 */
#include "ai/AIProvider.h"

#include "platform/SettingKeys.h"

#include <array>

namespace brimla {

namespace {

struct ProviderInfo {
    std::string_view raw;
    std::string_view displayName;
    std::string_view account;
    TextSetting model; // the model id, and the default when none is stored
    std::string_view consoleURL;
};

// Each row pairs one provider's raw value, display name, keychain account, model setting (key and
// default) and key console page.
constexpr std::array<ProviderInfo, 3> providerInfo{{
    {"anthropic", "Anthropic", "anthropicAPIKey", setting::anthropicModel,
     "https://console.anthropic.com/settings/keys"},
    {"openai", "OpenAI", "openaiAPIKey", setting::openaiModel, "https://platform.openai.com/api-keys"},
    {"gemini", "Google Gemini", "geminiAPIKey", setting::geminiModel, "https://aistudio.google.com/apikey"},
}};

const ProviderInfo& info(AIProvider provider)
{
    return providerInfo[static_cast<std::size_t>(provider)];
}

} // namespace

const std::vector<AIProvider>& allAIProviders()
{
    // A function-local static, built once on first call and returned by reference.
    static const std::vector<AIProvider> providers{AIProvider::anthropic, AIProvider::openai,
                                                   AIProvider::gemini};
    return providers;
}

std::string_view rawValue(AIProvider provider)
{
    return info(provider).raw;
}

std::optional<AIProvider> aiProviderFromRaw(std::string_view raw)
{
    // A linear, case-sensitive search: "OpenAI" or " openai" gives none.
    for (AIProvider provider : allAIProviders()) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

std::string_view displayName(AIProvider provider)
{
    return info(provider).displayName;
}

std::string_view keychainAccount(AIProvider provider)
{
    return info(provider).account;
}

std::string_view modelSettingsKey(AIProvider provider)
{
    return info(provider).model.key;
}

std::string_view defaultModel(AIProvider provider)
{
    // The default is the model TextSetting's own default value, not read from the presets below.
    return info(provider).model.defaultValue;
}

std::string_view consoleURL(AIProvider provider)
{
    return info(provider).consoleURL;
}

const std::vector<AIModelPreset>& presets(AIProvider provider)
{
    // Indexed like providerInfo. Within a provider the presets run from fastest to best.
    static const std::array<std::vector<AIModelPreset>, 3> all{{
        {{"Fast (Haiku 4.5)", "claude-haiku-4-5"},
         {"Balanced (Sonnet 5)", "claude-sonnet-5"},
         {"Best (Opus 5)", "claude-opus-5"}},
        {{"Fast (GPT-5.6 Luna)", "gpt-5.6-luna"},
         {"Balanced (GPT-5.6 Terra)", "gpt-5.6-terra"},
         {"Best (GPT-6 Astra)", "gpt-6-astra"}},
        {{"Fast (3.5 Flash-Lite)", "gemini-3.5-flash-lite"},
         {"Balanced (3.8 Flash)", "gemini-3.8-flash"},
         {"Best (3.1 Pro preview)", "gemini-3.1-pro-preview"}},
    }};
    return all[static_cast<std::size_t>(provider)];
}

} // namespace brimla
