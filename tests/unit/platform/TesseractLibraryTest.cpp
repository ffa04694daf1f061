// The Tesseract library in this process, on a picture of rendered sentences.

#include "adapters/linux/ocr/TesseractLibrary.h"

#include "ocr/TesseractTool.h"
#include "ocr/Upscale.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/TextAccuracy.h"

#include <QImage>
#include <gtest/gtest.h>

namespace brimla {
namespace {

// These are the three lines the test picture is checked against, in order.
const std::string english1 = "The quick brown fox jumps over the lazy dog.";
const std::string norwegian = "Blåbærsyltetøy på ærlige skiver, sa Øystein.";
const std::string english2 = "Pack my box with five dozen liquor jugs.";

// The sentences as the capture flow hands them over: RGBA, twice their size.
OCRImage sentences()
{
    // The image is converted to RGBA8888 so that each pixel is four bytes, matching OCRImage.
    const QImage image = QImage(QString::fromStdString(test::dataFile("ocr/sentences-500x120.png").string()))
                             .convertToFormat(QImage::Format_RGBA8888);
    EXPECT_FALSE(image.isNull());
    OCRImage picture;
    picture.width = image.width();
    picture.height = image.height();
    // Pixels are copied row by row, bytesPerLine() bytes each, into one packed buffer.
    for (int y = 0; y < image.height(); ++y)
        picture.pixels.insert(picture.pixels.end(), image.constScanLine(y),
                              image.constScanLine(y) + picture.bytesPerLine());
    // If upscaling fails, the picture is recognised at its original size.
    return upscale(picture, 2.0).value_or(picture);
}

OCRImage blank()
{
    OCRImage image;
    image.width = 200;
    image.height = 60;
    // 200 × 60 pixels × 4 bytes, every channel 255: a white picture with no text.
    image.pixels.assign(200 * 60 * 4, 255);
    return image;
}

TEST(TesseractLibraryTest, TheDocumentRecogniserReadsNorwegianAndEnglish)
{
    // "nor+eng" loads both language models into one recogniser.
    TesseractRecognizer documents("nor+eng", TesseractRecognizer::Output::transcript);
    const Result<std::string> read = documents.recognize(sentences());
    ASSERT_TRUE(read) << read.error().description;
    // The three expected lines are joined by newlines, and the result must reach at least 95%
    // character accuracy against them.
    EXPECT_GE(test::characterAccuracy(english1 + "\n" + norwegian + "\n" + english2, read.value()), 0.95)
        << read.value();
    // The accuracy threshold alone could pass with Norwegian letters misread, so a word containing
    // æ is checked separately.
    EXPECT_NE(read.value().find("ærlige"), std::string::npos) << read.value();

    // The model stays loaded for the next picture; one without text gives no text.
    EXPECT_EQ(documents.recognize(blank()), Result<std::string>(std::string()));
}

TEST(TesseractLibraryTest, TheClassicRecogniserGivesTheEnglishLinesOneEach)
{
    TesseractRecognizer classic("eng", TesseractRecognizer::Output::lines);
    // warmUp loads the model before the first picture is given.
    ASSERT_TRUE(classic.warmUp());
    const Result<std::string> read = classic.recognize(sentences());
    ASSERT_TRUE(read) << read.error().description;
    const std::string& text = read.value();
    // Exactly two newlines means three lines with no blank lines between them.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text; // three lines, no gaps
    const std::string first = text.substr(0, text.find('\n'));
    // The text after the last newline is the third line.
    const std::string last = text.substr(text.rfind('\n') + 1);
    EXPECT_GE(test::characterAccuracy(english1, first), 0.95) << text;
    EXPECT_GE(test::characterAccuracy(english2, last), 0.95) << text;
    EXPECT_EQ(classic.recognize(blank()), Result<std::string>(std::string()));
}

TEST(TesseractLibraryTest, LanguageDataThatIsNotThereIsAnError)
{
    const test::TempDir empty;
    TesseractRecognizer recognizer("nor+eng", TesseractRecognizer::Output::transcript, empty.path());
    const std::string expected = "cannot load the language data nor+eng from " + empty.path().string();
    // warmUp and recognize report the same error, naming both the languages and the folder.
    EXPECT_EQ(recognizer.warmUp(), Status(Error{expected}));
    EXPECT_EQ(recognizer.recognize(blank()), Result<std::string>(Error{expected}));
}

TEST(TessdataLanguagesTest, ListsTheInstalledLanguagesOnly)
{
    const test::TempDir folder;
    // Only .traineddata files count as languages, and osd and equ are left out. The list comes out
    // sorted, with eng before nor.
    for (const char* name :
         {"nor.traineddata", "eng.traineddata", "osd.traineddata", "equ.traineddata", "pdf.ttf", "configs"})
        test::writeFile(folder / name, "");
    EXPECT_EQ(TessdataLanguages(folder.path()).installedLanguages(),
              (Result<std::vector<std::string>>(std::vector<std::string>{"eng", "nor"})));
    // A folder that does not exist gives an error rather than an empty list.
    EXPECT_FALSE(TessdataLanguages(folder / "missing").installedLanguages());

    // This machine has the data the project installs.
    const auto installed = TessdataLanguages().installedLanguages();
    ASSERT_TRUE(installed) << installed.error().description;
    EXPECT_NE(std::find(installed->begin(), installed->end(), "nor"), installed->end());
}

// The command-line tool beside the library: it takes the picture on its standard input.
TEST(TesseractLibraryTest, TheCommandLineToolReadsThePictureFromStandardInput)
{
    const auto tool = findExecutable(tesseractToolPaths);
    // The test is skipped, not failed, when no tool is found in tesseractToolPaths.
    if (!tool)
        GTEST_SKIP() << "no Tesseract command-line tool installed";
    TesseractTool runner;
    const std::optional<std::string> read = runner.recognize(sentences(), *tool);
    ASSERT_TRUE(read);
    EXPECT_GE(test::characterAccuracy(english1 + "\n" + norwegian + "\n" + english2, *read), 0.95) << *read;
}

} // namespace
} // namespace brimla
