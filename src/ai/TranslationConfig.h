#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimla {

class UserSettings;

// The two translation languages the user chooses in Settings, by full name ("Norwegian Bokmål"),
// which is what the translation prompt names, and the short codes shown while translating.
class TranslationConfig final {
public:
    TranslationConfig() = delete;

    // The language names offered in Settings, in order.
    static const std::vector<std::string>& supportedLanguages();
    // "EN" for "English"; a name outside the list is its own short code.
    static std::string shortCode(std::string_view language);
    // The primary language ("Translate into"), "English" when none is stored.
    static std::string targetLanguage(const UserSettings& settings);
    // The second language, "Norwegian Bokmål" when none is stored.
    static std::string secondaryLanguage(const UserSettings& settings);
};

} // namespace brimla
