#include "platform/linux/ocr/TesseractLibrary.h"

#include "base/Text.h"

#include <algorithm>
#include <cstdlib>
#include <omp.h>
#include <system_error>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace brimla {

namespace {

// The library parallelises with OpenMP; on a machine whose few cores other programs share, its
// threads wait on each other: one recognition of a few lines took 357 ms with them and 63 ms
// without. Nothing else in this process uses OpenMP. Since OpenMP 5.1 the setting may be the
// calling thread's, so it is made on the thread that recognises, every time (it costs nothing).
void useOneOpenMPThread()
{
    omp_set_max_active_levels(0);
}

} // namespace

std::filesystem::path tessdataFolder()
{
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix)
        return prefix;
    const std::filesystem::path candidates[] = {"/usr/share/tesseract-ocr/5/tessdata",
                                                "/usr/share/tesseract-ocr/4.00/tessdata",
                                                "/usr/share/tessdata", "/usr/local/share/tessdata"};
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error))
            return candidate;
    }
    return candidates[0];
}

TesseractRecognizer::TesseractRecognizer(std::string languages, Output output,
                                         std::filesystem::path dataFolder)
    : m_languages(std::move(languages)), m_output(output), m_dataFolder(std::move(dataFolder))
{
}

TesseractRecognizer::~TesseractRecognizer()
{
    if (m_api)
        m_api->End();
}

Status TesseractRecognizer::warmUp()
{
    if (m_api)
        return Status::success();
    useOneOpenMPThread();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The library's own messages ("Estimating resolution as ...", load errors) would go to standard
    // error; what matters is reported through the result.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(m_dataFolder.c_str(), m_languages.c_str(), tesseract::OEM_DEFAULT) != 0)
        return Error{"cannot load the language data " + m_languages + " from " + m_dataFolder.string()};
    api->SetPageSegMode(tesseract::PSM_AUTO);
    m_api = std::move(api);
    return Status::success();
}

Result<std::string> TesseractRecognizer::recognize(const OCRImage& image)
{
    if (const Status loaded = warmUp(); !loaded)
        return loaded.error();
    useOneOpenMPThread();
    if (image.isEmpty())
        return std::string();
    m_api->SetImage(image.pixels.data(), image.width, image.height, OCRImage::bytesPerPixel,
                    image.bytesPerLine());
    std::string text;
    if (m_output == Output::transcript) {
        const std::unique_ptr<char[]> transcript(m_api->GetUTF8Text());
        if (!transcript) {
            m_api->Clear();
            return Error{"the library could not recognise the image"};
        }
        text = transcript.get();
    } else {
        if (m_api->Recognize(nullptr) != 0) {
            m_api->Clear();
            return Error{"the library could not recognise the image"};
        }
        const std::unique_ptr<tesseract::ResultIterator> lines(m_api->GetIterator());
        if (lines) {
            do {
                const std::unique_ptr<char[]> line(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
                const std::string_view content = line ? text::trimLineBreaks(line.get()) : std::string_view();
                if (content.empty())
                    continue; // a line without text
                if (!text.empty())
                    text += '\n';
                text += content;
            } while (lines->Next(tesseract::RIL_TEXTLINE));
        }
    }
    m_api->Clear(); // the image and its results; the model stays
    return text;
}

TessdataLanguages::TessdataLanguages(std::filesystem::path dataFolder) : m_dataFolder(std::move(dataFolder))
{
}

Result<std::vector<std::string>> TessdataLanguages::installedLanguages()
{
    std::error_code error;
    std::filesystem::directory_iterator entries(m_dataFolder, error);
    if (error)
        return Error{"cannot list " + m_dataFolder.string() + ": " + error.message()};
    std::vector<std::string> languages;
    for (const auto& entry : entries) {
        const std::filesystem::path& path = entry.path();
        const std::string name = path.stem().string();
        if (path.extension() == ".traineddata" && name != "osd" && name != "equ")
            languages.push_back(name);
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

} // namespace brimla
