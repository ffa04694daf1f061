#include "ocr/TesseractTool.h"

#include "base/RuntimeLibrary.h"
#include "base/Text.h"
#include "ocr/OCRLog.h"
#include "ocr/ProgramRun.h"

#include <cstdlib>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimla {

namespace {

// stb's PNG writer, loaded at the first picture handed to the tool rather than linked: most runs
// of the application never call the tool.
const Result<decltype(&stbi_write_png_to_func)>& stbWritePNG()
{
    using Writer = decltype(&stbi_write_png_to_func);
    static const Result<Writer> function = []() -> Result<Writer> {
        Writer found = nullptr;
        const Status loaded = loadLibrary("libstb.so.0", "stb", [&found](LibrarySymbols& symbols) {
            symbols.bind(found, "stbi_write_png_to_func");
        });
        if (!loaded)
            return loaded.error();
        return found;
    }();
    return function;
}

// The picture as a PNG file's bytes, kept in memory: a file in the shared temporary folder could
// be read by others while the tool runs. None when it cannot be encoded.
std::optional<std::string> encodePNG(const OCRImage& image)
{
    const auto& write = stbWritePNG();
    if (!write) {
        ocrLog().error("%s", write.error().description.c_str());
        return std::nullopt;
    }
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (write.value()(append, &png, image.width, image.height, OCRImage::bytesPerPixel, image.pixels.data(),
                      image.bytesPerLine()) == 0)
        return std::nullopt;
    return png;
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

const std::vector<std::string>& TesseractTool::fixedArguments()
{
    static const std::vector<std::string> arguments{"stdin", "-", "-l", "nor+eng", "--psm", "3"};
    return arguments;
}

std::optional<std::string> TesseractTool::recognize(const OCRImage& image, const std::filesystem::path& tool)
{
    const std::optional<std::string> png = image.isEmpty() ? std::nullopt : encodePNG(image);
    if (!png)
        return std::nullopt;
    const Result<ProgramOutput> ran = runProgram(tool, fixedArguments(), toolEnvironment(), *png);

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
