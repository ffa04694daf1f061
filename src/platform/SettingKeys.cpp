/*
 * Gathers the default of every integer and text setting into one map and registers it in a single
 * call; the lambda copies a TextSetting's key and default views into owned strings, held as string
 * values.
 */
#include "platform/SettingKeys.h"

#include "platform/UserSettings.h"

namespace brimla {

void registerSettingDefaults(UserSettings& settings)
{
    const auto text = [](const TextSetting& setting) {
        return std::pair{std::string(setting.key), SettingValue(std::string(setting.defaultValue))};
    };
    // The integer default goes in as an int64 alternative, so integer() returns it without any
    // conversion.
    settings.registerDefaults({
        {std::string(setting::maxHistoryItems.key), setting::maxHistoryItems.defaultValue},
        text(setting::aiProvider),
        text(setting::anthropicModel),
        text(setting::openaiModel),
        text(setting::geminiModel),
        text(setting::translationTargetLanguage),
        text(setting::translationSecondaryLanguage),
        text(setting::ocrEngine),
    });
}

} // namespace brimla
