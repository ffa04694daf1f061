/*
 * Turns one capture into text by upscaling it once and then trying the document recogniser, the
 * Tesseract tool and the classic recogniser in that order, as far as the engine choice and the
 * Norwegian probe allow. A failed or empty step passes on to the next. The tool's path is found
 * under a mutex and kept, including a failed search. warmUp() makes the same choice as
 * recognize(), so it loads the model that recognize() reaches first.
 */
#include "ocr/RecognitionChain.h"

#include "base/Text.h"
#include "ocr/OCRLog.h"
#include "ocr/TesseractTool.h"
#include "ocr/TextRecognizer.h"
#include "ocr/Upscale.h"

namespace brimla {

RecognitionChain::RecognitionChain(Recognizers recognizers,
                                   std::vector<std::filesystem::path> tesseractCandidates)
    : m_recognizers(recognizers), m_tesseractCandidates(std::move(tesseractCandidates))
{
}

std::vector<std::filesystem::path> RecognitionChain::defaultToolPaths()
{
    return tesseractToolPaths;
}

std::optional<std::filesystem::path> RecognitionChain::tesseractBinary()
{
    const std::lock_guard lock(m_binaryMutex);
    // Runs once per object: the outer optional records that the search happened, so a missing tool
    // is kept as none and not searched for again.
    if (!m_tesseractBinary)
        m_tesseractBinary = findExecutable(m_tesseractCandidates);
    return *m_tesseractBinary;
}

bool RecognitionChain::wantsDocuments(OCREngine engine, bool appleSupportsNorwegian)
{
    // The Apple choice always wants the document recogniser, even without the data; the automatic
    // choice wants it only when the probe found Norwegian.
    return engine == OCREngine::apple || (engine == OCREngine::automatic && appleSupportsNorwegian);
}

// The document recogniser reads Norwegian and English; without the Norwegian data its model cannot
// load, so it is not there to try.
bool RecognitionChain::documentsAvailable(bool appleSupportsNorwegian) const
{
    return m_recognizers.documents && appleSupportsNorwegian;
}

// Said once a run: the data is not installed by anything this application does, and every capture
// would otherwise say it again.
void RecognitionChain::reportDocumentsUnavailable()
{
    if (!m_recognizers.documents || m_reportedNoNorwegianData)
        return;
    m_reportedNoNorwegianData = true;
    ocrLog().error("Vision documents: the Norwegian language data is not installed");
}

RecognitionResult RecognitionChain::recognize(const OCRImage& image, OCREngine engine,
                                              bool appleSupportsNorwegian)
{
    // With factor 2, upscaling fails only for an empty image or a result over the pixel limit, and
    // the original is then recognised as it is.
    const std::optional<OCRImage> upscaled = upscale(image, upscaleFactor);
    const OCRImage& work = upscaled ? *upscaled : image;

    const bool documentsWanted = wantsDocuments(engine, appleSupportsNorwegian);
    if (documentsWanted && !documentsAvailable(appleSupportsNorwegian)) {
        reportDocumentsUnavailable();
    } else if (documentsWanted) {
        const std::optional<std::string> text = recognizeDocuments(work);
        if (text && !text->empty()) {
            ocrLog().info("OCR engine: vision-documents");
            return {*text, false};
        }
        ocrLog().info("Vision documents returned nothing, trying the next engine");
    }

    // The Apple choice never goes to the tool. Without the tool, any other choice that did not
    // want documents gets the classic result flagged as tool missing; when documents were wanted,
    // the flag stays false.
    if (engine != OCREngine::apple) {
        if (const std::optional<std::filesystem::path> tool = tesseractBinary()) {
            const std::optional<std::string> text = m_recognizers.tesseract.recognize(work, *tool);
            if (text && !text->empty()) {
                ocrLog().info("OCR engine: tesseract");
                return {*text, false};
            }
        } else if (!documentsWanted) {
            ocrLog().info("OCR engine: vision-en (tesseract not installed)");
            return {recognizeVision(work), true};
        }
    }

    // Also reached when the tool ran but found nothing, or when documents were wanted and the tool
    // is absent.
    ocrLog().info("OCR engine: vision-en");
    return {recognizeVision(work), false};
}

void RecognitionChain::warmUp(OCREngine engine, bool appleSupportsNorwegian)
{
    TextRecognizer* first = &m_recognizers.classic;
    // Follows recognize(): the document model when it will be tried, nothing when the tool runs
    // before the classic recogniser, otherwise the classic model.
    if (wantsDocuments(engine, appleSupportsNorwegian) && documentsAvailable(appleSupportsNorwegian))
        first = m_recognizers.documents;
    else if (engine != OCREngine::apple && tesseractBinary())
        return; // the tool comes first and loads its own model every time
    // A model that does not load is reported by the recognition that needs it.
    (void)first->warmUp();
}

std::optional<std::string> RecognitionChain::recognizeDocuments(const OCRImage& image)
{
    Result<std::string> text = m_recognizers.documents->recognize(image);
    if (!text) {
        ocrLog().error("Vision documents: %s", text.error().description.c_str());
        return std::nullopt;
    }
    // Trimmed so that output of only white space counts as empty and recognize() moves on; the
    // classic result is returned untrimmed.
    return std::string(text::trimSpacesAndNewlines(text.value()));
}

std::string RecognitionChain::recognizeVision(const OCRImage& image)
{
    Result<std::string> text = m_recognizers.classic.recognize(image);
    if (!text) {
        ocrLog().error("Vision: %s", text.error().description.c_str());
        return {};
    }
    return std::move(text).value();
}

} // namespace brimla
