// Recognition of a 500 × 120 picture of three rendered sentences (English and Norwegian) by each
// engine of the chain, as a capture runs it: the ×2 Lanczos upscale, then the in-process document
// recogniser (Norwegian and English) or classic recogniser (English) with its model already
// loaded, or the Tesseract command-line tool. Loading a model and the upscale alone beside them.
// Figures in docs/performance.md.
//
//   build/bench/ocr_bench [--benchmark_filter=...]

#include "adapters/linux/ocr/TesseractLibrary.h"
#include "ocr/OCRImage.h"
#include "ocr/TesseractTool.h"
#include "ocr/Upscale.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

#ifndef BRIMLA_OCR_PICTURE
#error "BRIMLA_OCR_PICTURE names the picture"
#endif

namespace brimla::bench {
namespace {

void require(bool condition, const std::string& what)
{
    if (!condition) {
        std::fprintf(stderr, "ocr_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

const OCRImage& picture()
{
    static const OCRImage loaded = [] {
        const QImage image = QImage(BRIMLA_OCR_PICTURE).convertToFormat(QImage::Format_RGBA8888);
        require(image.width() == 500 && image.height() == 120, "the picture is not 500 x 120");
        OCRImage result;
        result.width = image.width();
        result.height = image.height();
        for (int y = 0; y < image.height(); ++y)
            result.pixels.insert(result.pixels.end(), image.constScanLine(y),
                                 image.constScanLine(y) + result.bytesPerLine());
        return result;
    }();
    return loaded;
}

// User and system time of the child processes that have ended.
double childrenCPUMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Every engine must read the Norwegian line's "ærlige" (the classic one, English only, need not).
void requireRead(const std::string& text, bool norwegian)
{
    require(text.find("lazy dog") != std::string::npos, "the engine did not read the text: " + text);
    require(!norwegian || text.find("ærlige") != std::string::npos,
            "the engine missed the Norwegian: " + text);
}

void inProcess(benchmark::State& state, const char* languages, TesseractRecognizer::Output output)
{
    TesseractRecognizer recognizer(languages, output);
    require(recognizer.warmUp().ok(), std::string("cannot load ") + languages);
    const bool norwegian = std::string(languages).find("nor") != std::string::npos;
    for (auto _ : state) {
        const std::optional<OCRImage> work = upscale(picture(), 2.0);
        Result<std::string> text = recognizer.recognize(*work);
        require(text.ok(), "recognition failed");
        requireRead(text.value(), norwegian);
    }
}
BENCHMARK_CAPTURE(inProcess, documentsNorwegianEnglish, "nor+eng", TesseractRecognizer::Output::transcript)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(inProcess, classicEnglish, "eng", TesseractRecognizer::Output::lines)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

void commandLineTool(benchmark::State& state)
{
    const std::optional<std::filesystem::path> tool = findExecutable(tesseractToolPaths);
    require(tool.has_value(), "the Tesseract tool is not installed");
    TesseractTool runner;
    const double childrenBefore = childrenCPUMilliseconds();
    for (auto _ : state) {
        const std::optional<OCRImage> work = upscale(picture(), 2.0);
        const std::optional<std::string> text = runner.recognize(*work, *tool);
        require(text.has_value(), "the tool read nothing");
        requireRead(*text, true);
    }
    // The tool's own processor time, which the machine's other work does not stretch.
    state.counters["tool_cpu_ms"] = benchmark::Counter((childrenCPUMilliseconds() - childrenBefore) /
                                                       static_cast<double>(state.iterations()));
    state.SetLabel(tool->string());
}
BENCHMARK(commandLineTool)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// What the first capture of a run waits for unless the model was loaded while the user selected.
void loadModel(benchmark::State& state, const char* languages)
{
    for (auto _ : state) {
        TesseractRecognizer recognizer(languages, TesseractRecognizer::Output::transcript);
        require(recognizer.warmUp().ok(), std::string("cannot load ") + languages);
    }
}
BENCHMARK_CAPTURE(loadModel, norwegianEnglish, "nor+eng")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(loadModel, english, "eng")->Unit(benchmark::kMillisecond)->Iterations(5);

void upscaleTwice(benchmark::State& state)
{
    for (auto _ : state) {
        std::optional<OCRImage> work = upscale(picture(), 2.0);
        benchmark::DoNotOptimize(work);
    }
}
BENCHMARK(upscaleTwice)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brimla::bench
