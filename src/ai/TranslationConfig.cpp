/*
 * Supplies the translation language names offered in Settings and their short codes from one fixed
 * table, and reads the user's two chosen languages, falling back to each setting's default.
 */
#include "ai/TranslationConfig.h"

#include "platform/SettingKeys.h"
#include "platform/UserSettings.h"

#include <array>
#include <utility>

namespace brimla {

namespace {

// Pairs each full name with its short code; the order here is the order Settings shows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> shortCodes{{
    {"English", "EN"},
    {"Norwegian Bokmål", "NO"},
    {"Northern Sami", "SME"},
    {"Finnish", "FI"},
    {"Ukrainian", "UK"},
    {"German", "DE"},
    {"French", "FR"},
    {"Spanish", "ES"},
}};

} // namespace

const std::vector<std::string>& TranslationConfig::supportedLanguages()
{
    // Built once from the table's names, on first use, and returned by reference after that.
    static const std::vector<std::string> languages = [] {
        std::vector<std::string> names;
        for (const auto& [name, code] : shortCodes)
            names.emplace_back(name);
        return names;
    }();
    return languages;
}

std::string TranslationConfig::shortCode(std::string_view language)
{
    for (const auto& [name, code] : shortCodes) {
        if (name == language)
            return std::string(code);
    }
    // A name not in the table is returned unchanged, so `Italian` gives `Italian`.
    return std::string(language);
}

std::string TranslationConfig::targetLanguage(const UserSettings& settings)
{
    // When nothing is stored, the default comes from the setting's own definition in the settings
    // key table.
    return settings.string(setting::translationTargetLanguage.key)
        .value_or(std::string(setting::translationTargetLanguage.defaultValue));
}

std::string TranslationConfig::secondaryLanguage(const UserSettings& settings)
{
    return settings.string(setting::translationSecondaryLanguage.key)
        .value_or(std::string(setting::translationSecondaryLanguage.defaultValue));
}

} // namespace brimla
