/*
 * Tests ClipboardSnapshot built from a stored ClipboardItem and from a live FakePasteboard, and
 * tests writeToPasteboard putting an item back. Stored HTML bytes are decoded to text with broken
 * sequences replaced, while RTF and image bytes are kept as they are. Live reads keep flavours of
 * any size but treat empty ones as absent. Write-back leaves the pasteboard holding only the
 * item's non-empty flavours, and it fails on image bytes that are not an image.
 */
#include "history/ClipboardSnapshot.h"

#include "adapters/fake/FakePasteboard.h"
#include "history/ClipboardItem.h"
#include "paste/ClipboardWriteBack.h"
#include "platform/PasteboardTypes.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

namespace type = pasteboard_type;

// A plain text item holding "Hello", the base for several cases.
ClipboardItem textItem()
{
    ClipboardItem item;
    item.contentType = ClipboardContentType::text;
    item.textContent = "Hello";
    return item;
}

TEST(ClipboardSnapshot, FromARecord)
{
    ClipboardItem rich = textItem();
    rich.rtfData = bytesFromString("{\\rtf1 Hello}");
    // 0xC3 starts a two-byte sequence, but 0x28 is not a continuation byte, so decoding gives
    // U+FFFD and keeps the "(".
    rich.htmlData = Bytes{'<', 'b', '>', 0xC3, 0x28, '<', '/', 'b', '>'}; // a broken sequence
    const auto snapshot = ClipboardSnapshot::fromItem(rich);
    EXPECT_EQ(snapshot.html, "<b>\uFFFD(</b>");
    EXPECT_EQ(snapshot.rtf, bytesFromString("{\\rtf1 Hello}"));
    EXPECT_EQ(snapshot.text, "Hello");
    EXPECT_FALSE(snapshot.webArchive);
    EXPECT_FALSE(snapshot.imageData);

    const auto plain = ClipboardSnapshot::fromItem(textItem());
    EXPECT_EQ(plain.text, "Hello");
    EXPECT_FALSE(plain.html || plain.rtf || plain.imageData);

    ClipboardItem image;
    image.contentType = ClipboardContentType::image;
    // Four bytes that begin like a PNG signature are copied unchanged into the snapshot.
    image.imageData = Bytes{0x89, 'P', 'N', 'G'};
    const auto picture = ClipboardSnapshot::fromItem(image);
    EXPECT_EQ(picture.imageData, (Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(picture.text || picture.html || picture.rtf);
}

TEST(ClipboardSnapshot, LiveReadsEveryFlavourUncapped)
{
    FakePasteboard pasteboard;
    const Bytes tiff = {'I', 'I', '*', 0};
    // Two million bytes of RTF, which live reading keeps in full.
    const Bytes bigRTF(2'000'000, 'r');
    pasteboard.writeFromOtherApp({{std::string(type::tiff), tiff},
                                  {std::string(type::webArchive), bytesFromString("archive")},
                                  {std::string(type::rtf), bigRTF}});
    const auto snapshot = ClipboardSnapshot::live(pasteboard);
    EXPECT_EQ(snapshot.imageData, tiff);
    EXPECT_EQ(snapshot.webArchive, bytesFromString("archive"));
    EXPECT_FALSE(snapshot.html);
    EXPECT_EQ(snapshot.rtf->size(), 2'000'000u);
}

TEST(ClipboardSnapshot, LiveTakesEmptyFlavoursAsAbsent)
{
    // An owner that lists flavours and then fails to deliver them leaves empty bytes.
    FakePasteboard pasteboard;
    const Bytes tiff = {'I', 'I', '*', 0};
    pasteboard.writeFromOtherApp({{std::string(type::html), Bytes{}},
                                  {std::string(type::rtf), Bytes{}},
                                  {std::string(type::png), Bytes{}},
                                  {std::string(type::tiff), tiff},
                                  {std::string(type::string), bytesFromString("Hello")}});
    // The empty HTML, RTF and PNG flavours count as absent, so imageData takes the non-empty TIFF
    // even though a PNG flavour is listed.
    auto snapshot = ClipboardSnapshot::live(pasteboard);
    EXPECT_FALSE(snapshot.html);
    EXPECT_FALSE(snapshot.rtf);
    EXPECT_EQ(snapshot.imageData, tiff);
    EXPECT_EQ(snapshot.text, "Hello");

    pasteboard.writeFromOtherApp({{std::string(type::png), Bytes{}},
                                  {std::string(type::tiff), Bytes{}},
                                  {std::string(type::string), bytesFromString("Hello")}});
    // With both image flavours empty there is no image at all.
    snapshot = ClipboardSnapshot::live(pasteboard);
    EXPECT_FALSE(snapshot.imageData);
}

TEST(ClipboardWriteBack, PutsBackTheCapturedFlavours)
{
    FakePasteboard pasteboard;
    pasteboard.writeTextFromOtherApp("something else");
    // The change count is compared after the write to show that it registered as a new change.
    const long before = pasteboard.changeCount();

    ClipboardItem rich = textItem();
    rich.rtfData = bytesFromString("rtf");
    rich.htmlData = bytesFromString("<p>html</p>");
    ASSERT_TRUE(writeToPasteboard(rich, pasteboard).ok());
    EXPECT_NE(pasteboard.changeCount(), before);
    EXPECT_EQ(pasteboard.contents(),
              (FakePasteboard::Flavours{{std::string(type::rtf), bytesFromString("rtf")},
                                        {std::string(type::html), bytesFromString("<p>html</p>")},
                                        {std::string(type::string), bytesFromString("Hello")}}));

    // Writing a plain item removes the rich flavours left by the previous write.
    ASSERT_TRUE(writeToPasteboard(textItem(), pasteboard).ok());
    EXPECT_EQ(pasteboard.contents(),
              (FakePasteboard::Flavours{{std::string(type::string), bytesFromString("Hello")}}));

    // Empty flavours, as older versions recorded from owners that delivered nothing, are not offered.
    ClipboardItem emptied = textItem();
    emptied.rtfData = Bytes{};
    emptied.htmlData = Bytes{};
    ASSERT_TRUE(writeToPasteboard(emptied, pasteboard).ok());
    EXPECT_EQ(pasteboard.contents(),
              (FakePasteboard::Flavours{{std::string(type::string), bytesFromString("Hello")}}));

    ClipboardItem broken;
    broken.contentType = ClipboardContentType::image;
    broken.imageData = bytesFromString("not an image");
    // Bytes that are not an image fail the write and leave the pasteboard empty rather than
    // holding the earlier text.
    EXPECT_FALSE(writeToPasteboard(broken, pasteboard).ok());
    EXPECT_TRUE(pasteboard.contents().empty());

    ClipboardItem png;
    png.contentType = ClipboardContentType::image;
    png.imageData = Bytes{0x89, 'P', 'N', 'G', 1};
    ASSERT_TRUE(writeToPasteboard(png, pasteboard).ok());
    // Five bytes that begin with the PNG signature are offered under the single type image/png.
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{"image/png"});
}

} // namespace
} // namespace brimla
