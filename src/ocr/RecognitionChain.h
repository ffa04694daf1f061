#pragma once

#include "ocr/OCREngine.h"
#include "ocr/OCRImage.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

class TesseractRunner;
class TextRecognizer;

// The text of a capture, and whether the Tesseract tool was wanted and not found (the capture flow
// then tells the user once).
struct RecognitionResult {
    std::string text;
    bool tesseractMissing = false;
    friend bool operator==(const RecognitionResult&, const RecognitionResult&) = default;
};

// Turns a captured image into text by the user's engine choice, trying the next recogniser when
// one finds nothing: the document recogniser (Norwegian and English, in process), the Tesseract
// command-line tool, and the classic recogniser (English, in process) as the last resort. Every
// failure is logged and becomes "no text" for that step; nothing is raised to the caller.
// recognize() and warmUp() are called by one thread at a time (the in-process recognisers keep
// their models), normally a worker, so that the main thread keeps drawing meanwhile.
class RecognitionChain final {
public:
    struct Recognizers {
        // None where the document recogniser is not available. It reads Norwegian, so it is tried
        // only when the probe found the Norwegian data.
        TextRecognizer* documents = nullptr;
        TextRecognizer& classic;
        TesseractRunner& tesseract;
    };

    explicit RecognitionChain(Recognizers recognizers,
                              std::vector<std::filesystem::path> tesseractCandidates = defaultToolPaths());

    RecognitionResult recognize(const OCRImage& image, OCREngine engine, bool appleSupportsNorwegian);

    // Loads the model of the first in-process recogniser recognize() would use with these
    // settings, so that it is ready when the capture comes.
    void warmUp(OCREngine engine, bool appleSupportsNorwegian);

    // The Tesseract tool, looked for on first use and then kept: one installed while the
    // application runs is seen after a restart. Any thread.
    std::optional<std::filesystem::path> tesseractBinary();

    static constexpr double upscaleFactor = 2.0;
    // Where the Tesseract tool is looked for, in order.
    static std::vector<std::filesystem::path> defaultToolPaths();

private:
    static bool wantsDocuments(OCREngine engine, bool appleSupportsNorwegian);
    bool documentsAvailable(bool appleSupportsNorwegian) const;
    void reportDocumentsUnavailable();
    std::optional<std::string> recognizeDocuments(const OCRImage& image);
    std::string recognizeVision(const OCRImage& image);

    Recognizers m_recognizers;
    std::vector<std::filesystem::path> m_tesseractCandidates;
    std::mutex m_binaryMutex;
    std::optional<std::optional<std::filesystem::path>> m_tesseractBinary; // outer: looked for yet
    bool m_reportedNoNorwegianData = false;
};

} // namespace brimla
