#pragma once

#include "ocr/OCREngine.h"

#include <string>
#include <string_view>

namespace brimla {

class RecognizerLanguages;
class UserSettings;

// The user's recogniser choice and what the in-process recognisers can read. The language probe
// runs at most once for this object, which the application keeps for its whole run. Main thread.
class OCRSettings final {
public:
    OCRSettings(const UserSettings& settings, RecognizerLanguages& languages);

    // The stored choice, read anew on every call; a missing or unknown value is `automatic`.
    OCREngine engine() const;

    // Lists the installed recogniser languages once, logs them, and notes whether Norwegian is
    // among them. Later calls return at once, also when the first one failed.
    void probeVisionLanguagesIfNeeded();
    bool probedVisionLanguages() const { return m_probed; }
    // Set by the probe: the in-process recognisers can read Norwegian (the Norwegian data is
    // installed), so the document recogniser is worth trying first.
    bool appleSupportsNorwegian() const { return m_supportsNorwegian; }

private:
    const UserSettings& m_settings;
    RecognizerLanguages& m_languages;
    bool m_probed = false;
    bool m_supportsNorwegian = false;
};

// The shortest BCP 47 identifier of a recogniser's language name: "nor" is "no", "eng" is "en",
// "srp_latn" is "sr-Latn". Names that are no language stay as they are.
std::string minimalLanguageIdentifier(std::string_view recognizerName);

} // namespace brimla
