/*
 * Tests OCRSettings: engine() turns the stored "ocrEngine" value into an OCREngine, and the
 * language probe asks RecognizerLanguages for the installed languages once per OCRSettings object,
 * logs them and records whether Norwegian is among them. Each case builds fresh settings so no
 * state leaks between cases.
 */
#include "ocr/OCRSettings.h"

#include "adapters/fake/MemoryUserSettings.h"
#include "ocr/TextRecognizer.h"
#include "unit/ocr/OCRFakes.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

class FakeLanguages final : public RecognizerLanguages {
public:
    Result<std::vector<std::string>> installedLanguages() override
    {
        // Counting calls lets a test show that a second probe does not ask again.
        ++calls;
        return answer;
    }
    Result<std::vector<std::string>> answer = std::vector<std::string>();
    int calls = 0;
};

TEST(OCRSettingsTest, TheEngineIsTheStoredRawValueElseAuto)
{
    struct Case {
        const char* name;
        std::optional<SettingValue> stored;
        OCREngine expected;
    };
    // Only the exact lowercase strings select an engine; a wrong case, an empty string or a number
    // all fall back to automatic.
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, OCREngine::automatic},
        {"auto", std::string("auto"), OCREngine::automatic},
        {"tesseract", std::string("tesseract"), OCREngine::tesseract},
        {"apple", std::string("apple"), OCREngine::apple},
        {"wrong case", std::string("Apple"), OCREngine::automatic},
        {"empty", std::string(), OCREngine::automatic},
        {"a number", std::int64_t{1}, OCREngine::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUserSettings settings;
        if (c.stored) {
            ASSERT_TRUE(settings.setValue("ocrEngine", *c.stored));
        }
        FakeLanguages languages;
        EXPECT_EQ(OCRSettings(settings, languages).engine(), c.expected);
    }
    // Every engine survives a trip through its raw value and back.
    for (const OCREngine engine : allOCREngines)
        EXPECT_EQ(ocrEngineFromRawValue(rawValue(engine)), engine);
}

TEST(OCRSettingsTest, TheProbeLogsTheLanguagesAndFindsNorwegian)
{
    struct Case {
        const char* name;
        Result<std::vector<std::string>> installed;
        std::vector<std::string> expectedLog;
        bool norwegian;
    };
    // Three-letter names become short tags, sorted and without duplicates: nob and deu log as "de,
    // nb", and nor, eng, eng as "en, no". Any of nor, nob or nno counts as Norwegian; a listing
    // error is logged, followed by an empty language line.
    const std::vector<Case> cases = {
        {"Norwegian and English",
         std::vector<std::string>{"nor", "eng", "eng"},
         {"info: Vision languages: en, no"},
         true},
        {"English only", std::vector<std::string>{"eng"}, {"info: Vision languages: en"}, false},
        {"Bokmål", std::vector<std::string>{"nob", "deu"}, {"info: Vision languages: de, nb"}, true},
        {"Nynorsk, and a script that is not the language's usual one",
         std::vector<std::string>{"nno", "srp_latn"},
         {"info: Vision languages: nn, sr-Latn"},
         true},
        {"nothing installed", std::vector<std::string>{}, {"info: Vision languages: "}, false},
        {"cannot list",
         Error{"no language data folder"},
         {"error: Vision languages: no language data folder", "info: Vision languages: "},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUserSettings settings;
        FakeLanguages languages;
        languages.answer = c.installed;
        OCRSettings ocr(settings, languages);
        const test::CapturingLogSink log;
        EXPECT_FALSE(ocr.probedVisionLanguages());

        ocr.probeVisionLanguagesIfNeeded();
        EXPECT_TRUE(ocr.probedVisionLanguages());
        EXPECT_EQ(test::ocrLines(log), c.expectedLog);
        EXPECT_EQ(ocr.appleSupportsNorwegian(), c.norwegian);

        // Once per run, even after a failure.
        languages.answer = std::vector<std::string>{"nor"};
        ocr.probeVisionLanguagesIfNeeded();
        EXPECT_EQ(languages.calls, 1);
        EXPECT_EQ(ocr.appleSupportsNorwegian(), c.norwegian);
    }
}

} // namespace
} // namespace brimla
