#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brimla {

// The user's choice of text recogniser, stored under "ocrEngine" by its raw value.
enum class OCREngine {
    automatic, // "auto": by what is installed
    tesseract, // "tesseract": the Tesseract command-line tool first
    apple,     // "apple": only the in-process recognisers (the stored value keeps its name)
};

inline constexpr std::array<OCREngine, 3> allOCREngines{OCREngine::automatic, OCREngine::tesseract,
                                                        OCREngine::apple};

std::string_view rawValue(OCREngine engine);
// The engine whose raw value this is, compared exactly; none for anything else.
std::optional<OCREngine> ocrEngineFromRawValue(std::string_view raw);

} // namespace brimla
