/*
 * Maps each recogniser choice to the string stored in the settings and back; the reverse tries
 * every engine's string in turn.
 */
#include "ocr/OCREngine.h"

namespace brimla {

std::string_view rawValue(OCREngine engine)
{
    switch (engine) {
    case OCREngine::automatic:
        return "auto";
    case OCREngine::tesseract:
        return "tesseract";
    case OCREngine::apple:
        return "apple";
    }
    // Any value outside the enumerators reads as "auto".
    return "auto";
}

std::optional<OCREngine> ocrEngineFromRawValue(std::string_view raw)
{
    for (const OCREngine engine : allOCREngines) {
        if (rawValue(engine) == raw)
            return engine;
    }
    return std::nullopt;
}

} // namespace brimla
