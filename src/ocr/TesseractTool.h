#pragma once

#include "ocr/TextRecognizer.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace brimla {

// Where the Tesseract command-line tool is looked for, in this order.
inline const std::vector<std::filesystem::path> tesseractToolPaths{
    "/opt/homebrew/bin/tesseract", "/usr/local/bin/tesseract", "/usr/bin/tesseract"};

// The first candidate that is a regular file this process may execute; none when there is none.
std::optional<std::filesystem::path> findExecutable(const std::vector<std::filesystem::path>& candidates);

// Runs the Tesseract command-line tool on a picture: the image goes to the tool's standard input as
// a PNG (never to a file others could read), the tool reads it with Norwegian and English and
// prints the text. The tool runs without a shell and without a time limit; the call waits for it.
class TesseractTool final : public TesseractRunner {
public:
    // The tool's standard output trimmed of white space, when it exits with 0 and prints UTF-8;
    // none when the picture cannot be encoded (the tool is then not started), the tool cannot be
    // started or exits otherwise (logged with its standard error), or it prints something else.
    std::optional<std::string> recognize(const OCRImage& image, const std::filesystem::path& tool) override;

    // The tool's arguments: the picture from standard input, the text to standard output, Norwegian
    // and English, automatic page layout.
    static const std::vector<std::string>& fixedArguments();
};

} // namespace brimla
