#pragma once

// Recognisers that answer what a test tells them and write down what they were asked.

#include "ocr/RecognitionChain.h"
#include "ocr/TextRecognizer.h"
#include "support/CapturingLogSink.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brimla {

inline void PrintTo(const RecognitionResult& result, std::ostream* out)
{
    *out << "{\"" << result.text << "\", tesseractMissing " << result.tesseractMissing << "}";
}

} // namespace brimla

namespace brimla::test {

// Every recogniser of one test writes into one journal, so the order across them shows.
struct RecognitionJournal {
    std::vector<std::string> calls;     // "documents", "tesseract", "classic", "<name> warm-up"
    std::vector<int> widths, heights;   // of each image recognised
    std::vector<std::string> toolPaths; // given to the Tesseract tool
};

class FakeRecognizer final : public TextRecognizer {
public:
    FakeRecognizer(std::string name, RecognitionJournal& journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }

    Result<std::string> recognize(const OCRImage& image) override
    {
        m_journal.calls.push_back(m_name);
        m_journal.widths.push_back(image.width);
        m_journal.heights.push_back(image.height);
        lastImage = image;
        return answer;
    }
    Status warmUp() override
    {
        m_journal.calls.push_back(m_name + " warm-up");
        return Status::success();
    }

    Result<std::string> answer = std::string();
    OCRImage lastImage;

private:
    std::string m_name;
    RecognitionJournal& m_journal;
};

class FakeTesseract final : public TesseractRunner {
public:
    explicit FakeTesseract(RecognitionJournal& journal) : m_journal(journal) {}

    std::optional<std::string> recognize(const OCRImage& image, const std::filesystem::path& tool) override
    {
        m_journal.calls.push_back("tesseract");
        m_journal.widths.push_back(image.width);
        m_journal.heights.push_back(image.height);
        m_journal.toolPaths.push_back(tool.string());
        return answer;
    }

    std::optional<std::string> answer;

private:
    RecognitionJournal& m_journal;
};

// The lines logged in the "OCR" category, each as "info: ..." or "error: ...".
inline std::vector<std::string> ocrLines(const CapturingLogSink& log)
{
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        if (line.category == "OCR")
            lines.push_back((line.level == LogLevel::error ? "error: " : "info: ") + line.message);
    }
    return lines;
}

// A plain image of one colour.
inline OCRImage solidImage(int width, int height, std::uint8_t grey = 255)
{
    OCRImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * OCRImage::bytesPerPixel, grey);
    for (std::size_t alpha = 3; alpha < image.pixels.size(); alpha += OCRImage::bytesPerPixel)
        image.pixels[alpha] = 255;
    return image;
}

} // namespace brimla::test
