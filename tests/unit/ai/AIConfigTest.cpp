#include "ai/AIConfig.h"

#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "ai/AIProvider.h"
#include "ai/Keychain.h"
#include "ai/TranslationConfig.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

struct ProviderRow {
    AIProvider provider;
    std::string_view raw;
    std::string_view displayName;
    std::string_view account;
    std::string_view modelKey;
    std::string_view defaultModel;
    std::string_view consolePath;
    std::vector<AIModelPreset> presets;
};

TEST(AIProviderTest, everyProviderHasItsNamesKeysModelsAndPresets)
{
    const std::vector<ProviderRow> table{
        {AIProvider::anthropic,
         "anthropic",
         "Anthropic",
         "anthropicAPIKey",
         "translationModel",
         "claude-haiku-4-5",
         "/settings/keys",
         {{"Fast (Haiku 4.5)", "claude-haiku-4-5"},
          {"Balanced (Sonnet 5)", "claude-sonnet-5"},
          {"Best (Opus 5)", "claude-opus-5"}}},
        {AIProvider::openai,
         "openai",
         "OpenAI",
         "openaiAPIKey",
         "openaiModel",
         "gpt-5.6-luna",
         "/api-keys",
         {{"Fast (GPT-5.6 Luna)", "gpt-5.6-luna"},
          {"Balanced (GPT-5.6 Terra)", "gpt-5.6-terra"},
          {"Best (GPT-6 Astra)", "gpt-6-astra"}}},
        {AIProvider::gemini,
         "gemini",
         "Google Gemini",
         "geminiAPIKey",
         "geminiModel",
         "gemini-3.5-flash-lite",
         "/apikey",
         {{"Fast (3.5 Flash-Lite)", "gemini-3.5-flash-lite"},
          {"Balanced (3.8 Flash)", "gemini-3.8-flash"},
          {"Best (3.1 Pro preview)", "gemini-3.1-pro-preview"}}},
    };
    std::vector<AIProvider> order;
    for (const ProviderRow& row : table)
        order.push_back(row.provider);
    EXPECT_EQ(allAIProviders(), order);

    for (const ProviderRow& row : table) {
        SCOPED_TRACE(std::string(row.raw));
        EXPECT_EQ(rawValue(row.provider), row.raw);
        EXPECT_EQ(aiProviderFromRaw(row.raw), row.provider);
        EXPECT_EQ(displayName(row.provider), row.displayName);
        EXPECT_EQ(keychainAccount(row.provider), std::string(row.raw) + "APIKey");
        EXPECT_EQ(keychainAccount(row.provider), row.account);
        EXPECT_EQ(modelSettingsKey(row.provider), row.modelKey);
        EXPECT_EQ(defaultModel(row.provider), row.defaultModel);
        EXPECT_EQ(presets(row.provider), row.presets);
        const std::string_view url = consoleURL(row.provider);
        EXPECT_TRUE(url.starts_with("https://")) << url;
        EXPECT_TRUE(url.ends_with(row.consolePath)) << url;
    }
}

TEST(AIProviderTest, rawValuesMatchExactly)
{
    for (const char* raw : {"Anthropic", "OPENAI", " gemini", "gemini ", "", "google"})
        EXPECT_EQ(aiProviderFromRaw(raw), std::nullopt) << raw;
}

struct ModelCase {
    const char* name;
    AIProvider provider;
    std::optional<std::string> stored; // under the provider's model key
    std::string model;
    std::string visionModel;
};

void PrintTo(const ModelCase& c, std::ostream* out)
{
    *out << c.name;
}

class AIConfigModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(AIConfigModelTest, resolvesTheStoredModel)
{
    const ModelCase& c = GetParam();
    MemoryUserSettings settings;
    if (c.stored) {
        ASSERT_TRUE(settings.setValue(modelSettingsKey(c.provider), *c.stored).ok());
    }
    EXPECT_EQ(AIConfig::model(c.provider, settings), c.model);
    EXPECT_EQ(AIConfig::visionModel(c.provider, c.model), c.visionModel);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AIConfigModelTest, testing::Values(
    ModelCase{"anthropicDefault",        AIProvider::anthropic, std::nullopt,            "claude-haiku-4-5",      "claude-sonnet-5"},
    ModelCase{"openaiDefault",           AIProvider::openai,    std::nullopt,            "gpt-5.6-luna",          "gpt-5.6-luna"},
    ModelCase{"geminiDefault",           AIProvider::gemini,    std::nullopt,            "gemini-3.5-flash-lite", "gemini-3.5-flash-lite"},
    ModelCase{"trimmed",                 AIProvider::openai,    "  gpt-6-astra \n",      "gpt-6-astra",           "gpt-6-astra"},
    ModelCase{"onlySpaces",              AIProvider::gemini,    "   ",                   "gemini-3.5-flash-lite", "gemini-3.5-flash-lite"},
    ModelCase{"empty",                   AIProvider::anthropic, "",                      "claude-haiku-4-5",      "claude-sonnet-5"},
    ModelCase{"customIDUnchanged",       AIProvider::gemini,    "my-tuned-model",        "my-tuned-model",        "my-tuned-model"},
    ModelCase{"retiredSonnet",           AIProvider::anthropic, "claude-sonnet-4-6",     "claude-sonnet-5",       "claude-sonnet-5"},
    ModelCase{"retiredOpus",             AIProvider::anthropic, "claude-opus-4-8\n",     "claude-opus-5",         "claude-opus-5"},
    // The rewrites apply whichever provider's key holds the value.
    ModelCase{"retiredIDUnderOpenAI",    AIProvider::openai,    "claude-sonnet-4-6",     "claude-sonnet-5",       "claude-sonnet-5"},
    ModelCase{"anthropicOpus",           AIProvider::anthropic, "claude-opus-5",         "claude-opus-5",         "claude-opus-5"},
    // Only Anthropic's Haiku is raised for images.
    ModelCase{"haikuIDOnGemini",         AIProvider::gemini,    "claude-haiku-4-5",      "claude-haiku-4-5",      "claude-haiku-4-5"},
    ModelCase{"haikuWithSuffix",         AIProvider::anthropic, "claude-haiku-4-5-beta", "claude-haiku-4-5-beta", "claude-haiku-4-5-beta"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST(AIConfigTest, selectionReadsProviderModelAndKeyAtEachCall)
{
    MemoryUserSettings settings;
    MemorySecretStore store;
    store.put("anthropicAPIKey", "sk-ant-1");
    store.put("geminiAPIKey", "AIza-2");
    Keychain keychain(store);

    EXPECT_EQ(
        AIConfig::current(settings, keychain),
        (AIConfig::Selection{AIProvider::anthropic, "sk-ant-1", "claude-haiku-4-5", "claude-sonnet-5"}));

    ASSERT_TRUE(settings.setValue("aiProvider", std::string("gemini")).ok());
    ASSERT_TRUE(settings.setValue("geminiModel", std::string("gemini-3.8-flash")).ok());
    EXPECT_EQ(AIConfig::current(settings, keychain),
              (AIConfig::Selection{AIProvider::gemini, "AIza-2", "gemini-3.8-flash", "gemini-3.8-flash"}));

    ASSERT_TRUE(settings.setValue("aiProvider", std::string("openai")).ok());
    EXPECT_EQ(AIConfig::current(settings, keychain),
              (AIConfig::Selection{AIProvider::openai, "", "gpt-5.6-luna", "gpt-5.6-luna"}));
}

TEST(AIConfigTest, unknownProviderFallsBackToAnthropicAndItsModelKey)
{
    for (const char* stored : {"Gemini", "mistral", ""}) {
        SCOPED_TRACE(stored);
        MemoryUserSettings settings;
        MemorySecretStore store;
        Keychain keychain(store);
        ASSERT_TRUE(settings.setValue("aiProvider", std::string(stored)).ok());
        ASSERT_TRUE(settings.setValue("translationModel", std::string("claude-sonnet-4-6")).ok());
        ASSERT_TRUE(settings.setValue("geminiModel", std::string("gemini-3.8-flash")).ok());
        EXPECT_EQ(AIConfig::current(settings, keychain),
                  (AIConfig::Selection{AIProvider::anthropic, "", "claude-sonnet-5", "claude-sonnet-5"}));
    }
}

TEST(TranslationConfigTest, languagesAndShortCodes)
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"English", "EN"},   {"Norwegian Bokmål", "NO"}, {"Northern Sami", "SME"}, {"Finnish", "FI"},
        {"Ukrainian", "UK"}, {"German", "DE"},           {"French", "FR"},         {"Spanish", "ES"},
    };
    std::vector<std::string> names;
    for (const auto& [name, code] : table) {
        names.push_back(name);
        EXPECT_EQ(TranslationConfig::shortCode(name), code);
    }
    EXPECT_EQ(TranslationConfig::supportedLanguages(), names);
    // A name outside the table is shown in full; codes match names exactly.
    EXPECT_EQ(TranslationConfig::shortCode("Klingon"), "Klingon");
    EXPECT_EQ(TranslationConfig::shortCode("english"), "english");
}

TEST(TranslationConfigTest, languagesComeFromTheSettingsWithDefaults)
{
    MemoryUserSettings settings;
    EXPECT_EQ(TranslationConfig::targetLanguage(settings), "English");
    EXPECT_EQ(TranslationConfig::secondaryLanguage(settings), "Norwegian Bokmål");

    ASSERT_TRUE(settings.setValue("translationTargetLanguage", std::string("Finnish")).ok());
    ASSERT_TRUE(settings.setValue("translationSecondaryLanguage", std::string("Quenya")).ok());
    EXPECT_EQ(TranslationConfig::targetLanguage(settings), "Finnish");
    EXPECT_EQ(TranslationConfig::secondaryLanguage(settings), "Quenya");
}

} // namespace
} // namespace brimla
