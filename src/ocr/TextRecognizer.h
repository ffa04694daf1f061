#pragma once

#include "base/Result.h"
#include "ocr/OCRImage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

// An in-process text recogniser with its settings fixed (languages, layout analysis). It may keep
// a loaded model between calls, so one object is used by one thread at a time.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The text found in the image (possibly empty); an error when the recogniser cannot run, such
    // as when its language data does not load.
    virtual Result<std::string> recognize(const OCRImage& image) = 0;
    // Loads what recognize() needs, so that the first recognition does not wait for it; an error
    // says why it could not.
    virtual Status warmUp() { return Status::success(); }
};

// The languages the in-process recognisers can be given, as the recogniser names them
// ("eng", "nor", ...); an error when they cannot be listed.
class RecognizerLanguages {
public:
    virtual ~RecognizerLanguages() = default;
    virtual Result<std::vector<std::string>> installedLanguages() = 0;
};

// The Tesseract command-line tool: the text it printed for the image, or none when it printed no
// text or did not run (the reason is logged).
class TesseractRunner {
public:
    virtual ~TesseractRunner() = default;
    virtual std::optional<std::string> recognize(const OCRImage& image,
                                                 const std::filesystem::path& tool) = 0;
};

} // namespace brimla
