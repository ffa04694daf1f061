#include "adapters/linux/ocr/TesseractLibrary.h"

#include "base/RuntimeLibrary.h"
#include "base/Text.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <tesseract/capi.h>

namespace brimla {

namespace {

// The library's C interface, loaded at the first recognition rather than linked: libtesseract
// brings libcurl, libarchive, libxml2 and their chains along, which an application that never
// captures text should not carry.
struct TesseractFunctions {
    decltype(&TessBaseAPICreate) create;
    decltype(&TessBaseAPIDelete) destroy;
    decltype(&TessBaseAPISetVariable) setVariable;
    decltype(&TessBaseAPIInit2) init;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&TessBaseAPISetImage) setImage;
    decltype(&TessBaseAPIGetUTF8Text) getUTF8Text;
    decltype(&TessBaseAPIRecognize) recognize;
    decltype(&TessBaseAPIGetIterator) getIterator;
    decltype(&TessResultIteratorGetUTF8Text) iteratorText;
    decltype(&TessResultIteratorNext) iteratorNext;
    decltype(&TessResultIteratorDelete) iteratorDelete;
    decltype(&TessDeleteText) deleteText;
    decltype(&TessBaseAPIClear) clear;
    decltype(&TessBaseAPIEnd) end;
    // OpenMP's, from the libgomp the library brings.
    void (*setMaxActiveLevels)(int);
};

const Result<TesseractFunctions>& tesseractFunctions()
{
    static const Result<TesseractFunctions> functions = []() -> Result<TesseractFunctions> {
        TesseractFunctions f{};
        const Status tesseract =
            loadLibrary("libtesseract.so.5", "the Tesseract library", [&f](LibrarySymbols& s) {
                s.bind(f.create, "TessBaseAPICreate");
                s.bind(f.destroy, "TessBaseAPIDelete");
                s.bind(f.setVariable, "TessBaseAPISetVariable");
                s.bind(f.init, "TessBaseAPIInit2");
                s.bind(f.setPageSegMode, "TessBaseAPISetPageSegMode");
                s.bind(f.setImage, "TessBaseAPISetImage");
                s.bind(f.getUTF8Text, "TessBaseAPIGetUTF8Text");
                s.bind(f.recognize, "TessBaseAPIRecognize");
                s.bind(f.getIterator, "TessBaseAPIGetIterator");
                s.bind(f.iteratorText, "TessResultIteratorGetUTF8Text");
                s.bind(f.iteratorNext, "TessResultIteratorNext");
                s.bind(f.iteratorDelete, "TessResultIteratorDelete");
                s.bind(f.deleteText, "TessDeleteText");
                s.bind(f.clear, "TessBaseAPIClear");
                s.bind(f.end, "TessBaseAPIEnd");
            });
        if (!tesseract)
            return tesseract.error();
        const Status openMP = loadLibrary("libgomp.so.1", "OpenMP", [&f](LibrarySymbols& s) {
            s.bind(f.setMaxActiveLevels, "omp_set_max_active_levels");
        });
        if (!openMP)
            return openMP.error();
        return f;
    }();
    return functions;
}

// The library parallelises with OpenMP; on a machine whose few cores other programs share, its
// threads wait on each other: one recognition of a few lines took 357 ms with them and 63 ms
// without. Nothing else in this process uses OpenMP. Since OpenMP 5.1 the setting may be the
// calling thread's, so it is made on the thread that recognises, every time (it costs nothing).
void useOneOpenMPThread(const TesseractFunctions& f)
{
    f.setMaxActiveLevels(0);
}

// Text the library allocated, given back to it.
struct LibraryText {
    const TesseractFunctions& f;
    char* text;
    ~LibraryText()
    {
        if (text)
            f.deleteText(text);
    }
};

} // namespace

struct TesseractRecognizer::API {
    const TesseractFunctions& f;
    TessBaseAPI* handle;
};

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
    if (m_api) {
        m_api->f.end(m_api->handle);
        m_api->f.destroy(m_api->handle);
    }
}

Status TesseractRecognizer::warmUp()
{
    if (m_api)
        return Status::success();
    const Result<TesseractFunctions>& loaded = tesseractFunctions();
    if (!loaded)
        return loaded.error();
    const TesseractFunctions& f = loaded.value();
    useOneOpenMPThread(f);
    TessBaseAPI* handle = f.create();
    // The library's own messages ("Estimating resolution as ...", load errors) would go to standard
    // error; what matters is reported through the result.
    f.setVariable(handle, "debug_file", "/dev/null");
    if (f.init(handle, m_dataFolder.c_str(), m_languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
        f.destroy(handle);
        return Error{"cannot load the language data " + m_languages + " from " + m_dataFolder.string()};
    }
    f.setPageSegMode(handle, tesseract::PSM_AUTO);
    m_api = std::make_unique<API>(API{f, handle});
    return Status::success();
}

Result<std::string> TesseractRecognizer::recognize(const OCRImage& image)
{
    if (const Status loaded = warmUp(); !loaded)
        return loaded.error();
    const TesseractFunctions& f = m_api->f;
    TessBaseAPI* api = m_api->handle;
    useOneOpenMPThread(f);
    if (image.isEmpty())
        return std::string();
    f.setImage(api, image.pixels.data(), image.width, image.height, OCRImage::bytesPerPixel,
               image.bytesPerLine());
    std::string text;
    if (m_output == Output::transcript) {
        const LibraryText transcript{f, f.getUTF8Text(api)};
        if (!transcript.text) {
            f.clear(api);
            return Error{"the library could not recognise the image"};
        }
        text = transcript.text;
    } else {
        if (f.recognize(api, nullptr) != 0) {
            f.clear(api);
            return Error{"the library could not recognise the image"};
        }
        if (TessResultIterator* lines = f.getIterator(api)) {
            do {
                const LibraryText line{f, f.iteratorText(lines, tesseract::RIL_TEXTLINE)};
                const std::string_view content =
                    line.text ? text::trimLineBreaks(line.text) : std::string_view();
                if (content.empty())
                    continue; // a line without text
                if (!text.empty())
                    text += '\n';
                text += content;
            } while (f.iteratorNext(lines, tesseract::RIL_TEXTLINE));
            f.iteratorDelete(lines);
        }
    }
    f.clear(api); // the image and its results; the model stays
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
