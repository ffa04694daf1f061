/*
 * Reads the user's recogniser choice from the settings and, once per object, probes the installed
 * recogniser languages. Each language name is reduced to a minimal BCP 47 identifier with ICU, and
 * Norwegian support is noted when any identifier's language code is nb, nn or no.
 */
#include "ocr/OCRSettings.h"

#include "ocr/OCRLog.h"
#include "ocr/TextRecognizer.h"
#include "platform/SettingKeys.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <set>
#include <unicode/locid.h>
#include <unicode/uloc.h>

namespace brimla {

namespace {

// The part of an identifier before its first "-": its language code.
std::string_view languageCode(std::string_view identifier)
{
    // Without a "-", find gives npos and substr keeps the whole identifier: "nb" stays "nb", while
    // "sr-Latn" gives "sr".
    return identifier.substr(0, identifier.find('-'));
}

} // namespace

OCRSettings::OCRSettings(const UserSettings& settings, RecognizerLanguages& languages)
    : m_settings(settings), m_languages(languages)
{
}

OCREngine OCRSettings::engine() const
{
    const std::optional<std::string> raw = m_settings.string(setting::ocrEngine.key);
    // A missing value and an unknown one both read as automatic.
    return raw ? ocrEngineFromRawValue(*raw).value_or(OCREngine::automatic) : OCREngine::automatic;
}

void OCRSettings::probeVisionLanguagesIfNeeded()
{
    if (m_probed)
        return;
    m_probed = true; // before the probe, so that a failing probe is not repeated either

    std::vector<std::string> names;
    // When listing fails, names stays empty: an empty list is logged and Norwegian stays
    // unsupported.
    if (auto listed = m_languages.installedLanguages())
        names = std::move(listed).value();
    else
        ocrLog().error("Vision languages: %s", listed.error().description.c_str());

    // Two names that reduce to the same identifier are logged and checked only once.
    std::set<std::string> identifiers; // unique and sorted
    for (const std::string& name : names)
        identifiers.insert(minimalLanguageIdentifier(name));
    std::string joined;
    for (const std::string& identifier : identifiers)
        joined += (joined.empty() ? "" : ", ") + identifier;
    ocrLog().info("Vision languages: %s", joined.c_str());

    m_supportsNorwegian =
        std::any_of(identifiers.begin(), identifiers.end(), [](const std::string& identifier) {
            const std::string_view code = languageCode(identifier);
            return code == "nb" || code == "nn" || code == "no";
        });
}

std::string minimalLanguageIdentifier(std::string_view recognizerName)
{
    const std::string name(recognizerName);
    // Canonical form first (three-letter codes become two-letter ones), then the likely subtags
    // taken away again.
    icu::Locale locale = icu::Locale::createCanonical(name.c_str());
    // A name ICU cannot parse, or one with no language part, is returned unchanged.
    if (locale.isBogus() || std::string_view(locale.getLanguage()).empty())
        return name;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale minimal = locale;
    minimal.minimizeSubtags(status);
    // If minimizing fails, the canonical locale is used as it is.
    if (U_FAILURE(status))
        minimal = locale;
    char tag[ULOC_FULLNAME_CAPACITY];
    status = U_ZERO_ERROR;
    const int32_t length = uloc_toLanguageTag(minimal.getName(), tag, sizeof tag, false, &status);
    // Output that is too long for the buffer, or that lacks its terminator, also gives back the
    // original name.
    if (U_FAILURE(status) || length <= 0 || status == U_STRING_NOT_TERMINATED_WARNING)
        return name;
    return std::string(tag, static_cast<std::size_t>(length));
}

} // namespace brimla
