#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace brimla {

// The AI services a user can choose, stored and compared by raw value. Listed in the order of
// the provider list in Settings.
enum class AIProvider { anthropic, openai, gemini };

// One entry of the model picker in Settings.
struct AIModelPreset {
    std::string_view label;
    std::string_view id;
    bool operator==(const AIModelPreset&) const = default;
};

// Every provider, in the order of the Settings list.
const std::vector<AIProvider>& allAIProviders();

// "anthropic", "openai", "gemini".
std::string_view rawValue(AIProvider provider);
// Exactly one of the three raw values (case-sensitive), else none.
std::optional<AIProvider> aiProviderFromRaw(std::string_view raw);

std::string_view displayName(AIProvider provider);
// The secret store account of the provider's API key: the raw value followed by "APIKey".
std::string_view keychainAccount(AIProvider provider);
// The settings key of the provider's model id. Anthropic's is "translationModel", for
// compatibility with settings stored before there were other providers.
std::string_view modelSettingsKey(AIProvider provider);
// The model used when none is stored, which is also the provider's first preset.
std::string_view defaultModel(AIProvider provider);
// The web page where the user creates an API key.
std::string_view consoleURL(AIProvider provider);
// Three models per provider, fastest first.
const std::vector<AIModelPreset>& presets(AIProvider provider);

} // namespace brimla
