#include "ocr/TesseractTool.h"

#include "base/RuntimeLibrary.h"
#include "base/Text.h"
#include "base/UUID.h"
#include "ocr/OCRLog.h"
#include "ocr/ProgramRun.h"

#include <cstdlib>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace brimla {

namespace {

std::filesystem::path systemTemporaryFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

// stb's PNG writer, loaded at the first picture handed to the tool rather than linked: most runs
// of the application never call the tool.
const Result<decltype(&stbi_write_png)>& stbWritePNG()
{
    static const Result<decltype(&stbi_write_png)> function = []() -> Result<decltype(&stbi_write_png)> {
        decltype(&stbi_write_png) found = nullptr;
        const Status loaded = loadLibrary("libstb.so.0", "stb", [&found](LibrarySymbols& symbols) {
            symbols.bind(found, "stbi_write_png");
        });
        if (!loaded)
            return loaded.error();
        return found;
    }();
    return function;
}

bool writePNG(const std::filesystem::path& file, const OCRImage& image)
{
    const auto& write = stbWritePNG();
    if (!write) {
        ocrLog().error("%s", write.error().description.c_str());
        return false;
    }
    return write.value()(file.c_str(), image.width, image.height, OCRImage::bytesPerPixel,
                         image.pixels.data(), image.bytesPerLine()) != 0;
}

// The tool's OpenMP threads on a machine whose cores other programs share take several times as
// long as one thread (1.1–1.4 s against 0.27 s for a few lines here); a limit the user set stays.
std::map<std::string, std::string> toolEnvironment()
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        return {};
    return {{"OMP_THREAD_LIMIT", "1"}};
}

} // namespace

std::optional<std::filesystem::path> findExecutable(const std::vector<std::filesystem::path>& candidates)
{
    for (const std::filesystem::path& candidate : candidates) {
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

TesseractTool::TesseractTool(std::optional<std::filesystem::path> temporaryFolder)
    : m_temporaryFolder(std::move(temporaryFolder))
{
}

const std::vector<std::string>& TesseractTool::fixedArguments()
{
    static const std::vector<std::string> arguments{"-", "-l", "nor+eng", "--psm", "3"};
    return arguments;
}

std::optional<std::string> TesseractTool::recognize(const OCRImage& image, const std::filesystem::path& tool)
{
    const std::filesystem::path file = m_temporaryFolder.value_or(systemTemporaryFolder()) /
                                       ("bc-ocr-" + UUID::random().toString() + ".png");
    if (image.isEmpty() || !writePNG(file, image)) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored); // a write that stopped half way
        return std::nullopt;
    }

    std::vector<std::string> arguments{file.string()};
    arguments.insert(arguments.end(), fixedArguments().begin(), fixedArguments().end());
    const Result<ProgramOutput> ran = runProgram(tool, arguments, toolEnvironment());
    std::error_code ignored;
    std::filesystem::remove(file, ignored);

    if (!ran) {
        ocrLog().error("Tesseract spawn failed: %s", ran.error().description.c_str());
        return std::nullopt;
    }
    const ProgramOutput& output = ran.value();
    if (output.exitStatus != 0 || output.endedBySignal) {
        const std::string error =
            text::isValidUTF8(output.standardError) ? output.standardError : std::string();
        ocrLog().error("Tesseract exit %d: %s", output.exitStatus, error.c_str());
        return std::nullopt;
    }
    if (!text::isValidUTF8(output.standardOutput))
        return std::nullopt;
    return std::string(text::trimSpacesAndNewlines(output.standardOutput));
}

} // namespace brimla
