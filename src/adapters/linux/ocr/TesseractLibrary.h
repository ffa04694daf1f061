#pragma once

#include "ocr/TextRecognizer.h"

#include <filesystem>
#include <memory>
#include <string>

namespace brimla {

// The folder of Tesseract's language data: $TESSDATA_PREFIX when set, else the first of Debian's
// and the usual installation folders that exists.
std::filesystem::path tessdataFolder();

// The Tesseract library in this process, for one set of languages, with automatic page layout.
// The model loads on first use (a few hundred milliseconds) and stays for the next images; one
// that failed to load is tried again next time. Used by one thread at a time.
class TesseractRecognizer final : public TextRecognizer {
public:
    enum class Output {
        transcript, // the page's text as the library lays it out, paragraphs and all
        lines,      // each line of text the library found, joined with line feeds
    };

    // `languages` as the library names them, "nor+eng" for Norwegian and English.
    TesseractRecognizer(std::string languages, Output output,
                        std::filesystem::path dataFolder = tessdataFolder());
    ~TesseractRecognizer() override;
    TesseractRecognizer(const TesseractRecognizer&) = delete;
    TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

    Result<std::string> recognize(const OCRImage& image) override;
    Status warmUp() override;

private:
    std::string m_languages;
    Output m_output;
    std::filesystem::path m_dataFolder;
    struct API;
    std::unique_ptr<API> m_api; // once loaded
};

// The languages whose data is installed in the data folder ("eng", "nor", ...), leaving out the
// data that is no language (orientation and script detection, equations).
class TessdataLanguages final : public RecognizerLanguages {
public:
    explicit TessdataLanguages(std::filesystem::path dataFolder = tessdataFolder());
    Result<std::vector<std::string>> installedLanguages() override;

private:
    std::filesystem::path m_dataFolder;
};

} // namespace brimla
