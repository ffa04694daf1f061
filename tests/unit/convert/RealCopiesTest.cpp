// One page copied by a browser and saved as RTF by a word processor: both give the same Markdown.

#include "convert/Converter.h"
#include "history/ClipboardSnapshot.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

std::string readData(const std::string& name)
{
    // Fixtures are looked up under "convert/" through test::readDataFile.
    return test::readDataFile("convert/" + name);
}

// Both tests share this text: a nested numbered list indented two spaces, table columns padded to
// their widest cell, and no trailing newline.
const std::string expectedMarkdown = "# Handleliste for hytta\n"
                                     "\n"
                                     "Husk å kjøpe **brunost** og *vafler* før vi drar. Oppskriften står på "
                                     "[denne siden](https://example.com/vafler).\n"
                                     "\n"
                                     "- Meieri\n"
                                     "  1. Melk\n"
                                     "  2. Smør\n"
                                     "- Bakervarer\n"
                                     "\n"
                                     "| Vare      | Antall | Pris     |\n"
                                     "| --------- | ------ | -------- |\n"
                                     "| Brunost   | 2      | 89,90 kr |\n"
                                     "| Vaffelmix | 1      | 34,50 kr |";

TEST(RealCopies, BrowserHTMLBecomesRichTextWithItsTableAttached)
{
    ClipboardSnapshot snapshot;
    // Only HTML and plain text are set, so the rich-text result and its table come from the HTML.
    snapshot.html = readData("chromium-shopping.html");
    snapshot.text = readData("chromium-shopping.txt");
    const Conversion conversion = Converter::convert(snapshot);
    EXPECT_EQ(conversion.kind, Conversion::Kind::richText);
    EXPECT_EQ(conversion.markdown, expectedMarkdown);
    ASSERT_TRUE(conversion.table);
    // "2 × 3" matches the two body rows and three columns of the table above.
    EXPECT_EQ(conversion.table->summary(), "2 \u00d7 3");
}

TEST(RealCopies, WordProcessorRTFBecomesTheSameMarkdown)
{
    const std::string rtf = readData("libreoffice-shopping.rtf");
    ClipboardSnapshot snapshot;
    // Only rtf is set, so the conversion must come from RTF alone. The zero byte appended next
    // must not reach or change the Markdown.
    snapshot.rtf = Bytes(rtf.begin(), rtf.end());
    snapshot.rtf->push_back(0); // as LibreOffice ends the flavour it puts on the clipboard
    const Conversion conversion = Converter::convert(snapshot);
    EXPECT_EQ(conversion.kind, Conversion::Kind::richText);
    EXPECT_EQ(conversion.markdown, expectedMarkdown);
}

} // namespace
} // namespace brimla
