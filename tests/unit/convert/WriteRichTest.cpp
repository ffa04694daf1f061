/*
 * Tests writeRich, which renders Markdown as RTF, HTML and plain text and writes them to a
 * pasteboard. A FakePasteboard records each write in order, so tests can check the flavours, their
 * order and their contents. RefusingPasteboard wraps a fake and fails writes of one named type.
 * The tests cover replacing earlier contents, an empty document, and a refused flavour, which must
 * leave the pasteboard empty.
 */
#include "convert/WriteRich.h"

#include "adapters/fake/FakePasteboard.h"
#include "convert/rich/RTFReader.h"
#include "platform/PasteboardTypes.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

namespace type = pasteboard_type;

std::string flavour(const FakePasteboard& pasteboard, std::string_view name)
{
    // A missing flavour shows as "<absent>", so a failed comparison says which type was never
    // written.
    return pasteboard.string(name).value_or("<absent>");
}

TEST(WriteRich, ReplacesTheClipboardWithRTFHTMLAndPlainTextInThatOrder)
{
    FakePasteboard pasteboard;
    // Earlier contents, including an image, are seeded so the size check below shows that they
    // were all replaced.
    pasteboard.writeFromOtherApp(
        {{"image/png", {0x89, 'P', 'N', 'G'}}, {std::string(type::string), {'o', 'l', 'd'}}});

    // The input mixes CRLF and LF line ends and has a hard break (two trailing spaces before a
    // newline).
    ASSERT_TRUE(writeRich("# Title\r\n\r\nSome **bold** text  \nand more\n\n- one\n- two\n", pasteboard));

    ASSERT_EQ(pasteboard.contents().size(), 3u);
    EXPECT_EQ(pasteboard.contents()[0].first, type::rtf);
    EXPECT_EQ(pasteboard.contents()[1].first, type::html);
    EXPECT_EQ(pasteboard.contents()[2].first, type::string);
    EXPECT_EQ(flavour(pasteboard, type::html),
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n"
              "<h1>Title</h1>\n"
              "<p>Some <strong>bold</strong> text<br> and more</p>\n"
              "<ul><li>one</li><li>two</li></ul>"
              "\n</body></html>");
    // The list keeps its markers in the plain text; the hard break is a line separator.
    EXPECT_EQ(flavour(pasteboard, type::string), "Title\nSome bold text\u2028and more\n\t•\tone\n\t•\ttwo\n");
    // The RTF holds the same text.
    const std::string rtf = flavour(pasteboard, type::rtf);
    // The RTF is read back with rich::readRTF, and its text must equal the plain-text flavour.
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf;
    const auto read = rich::readRTF(rtf);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), flavour(pasteboard, type::string));
}

TEST(WriteRich, EmptyMarkdownIsAnEmptyDocument)
{
    FakePasteboard pasteboard;
    // Empty Markdown still succeeds and writes an HTML shell, an empty string and an RTF header.
    ASSERT_TRUE(writeRich("", pasteboard));
    EXPECT_EQ(flavour(pasteboard, type::html),
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n\n</body></html>");
    EXPECT_EQ(flavour(pasteboard, type::string), "");
    EXPECT_TRUE(flavour(pasteboard, type::rtf).starts_with("{\\rtf1"));
}

// A pasteboard that refuses one type, as a clipboard owner that cannot take more data would.
class RefusingPasteboard final : public Pasteboard {
public:
    // The name is copied into a std::string, so the string_view argument need not outlive the
    // pasteboard.
    explicit RefusingPasteboard(std::string_view refused) : m_refused(refused) {}

    // Every member except setData and setString forwards to m_inner unchanged.
    long changeCount() const override { return m_inner.changeCount(); }
    std::optional<std::vector<std::string>> types() const override { return m_inner.types(); }
    std::optional<Bytes> data(std::string_view name) const override { return m_inner.data(name); }
    std::optional<std::string> string(std::string_view name) const override { return m_inner.string(name); }
    void clearContents() override { m_inner.clearContents(); }
    Status setData(const Bytes& bytes, std::string_view name) override
    {
        // setData and setString refuse the same name, so the refusal holds whichever call
        // writeRich makes for that flavour.
        if (name == m_refused)
            return Error{"refused"};
        return m_inner.setData(bytes, name);
    }
    Status setString(std::string_view text, std::string_view name) override
    {
        if (name == m_refused)
            return Error{"refused"};
        return m_inner.setString(text, name);
    }
    Status writeImage(const Bytes& encodedImage) override { return m_inner.writeImage(encodedImage); }
    std::vector<std::vector<std::string>> itemTypes() const override { return m_inner.itemTypes(); }
    std::optional<Bytes> itemData(std::size_t item, std::string_view name) const override
    {
        return m_inner.itemData(item, name);
    }
    Status writeItems(const std::vector<PasteboardItem>& items) override { return m_inner.writeItems(items); }

    // It is public so tests can seed and inspect the wrapped fake directly.
    FakePasteboard m_inner;

private:
    std::string m_refused;
};

TEST(WriteRich, ARefusedFlavourLeavesNoHalfWrittenRichText)
{
    // Each of the three flavours is refused in turn, on a fresh pasteboard.
    for (const std::string_view refused : {type::rtf, type::html, type::string}) {
        RefusingPasteboard pasteboard(refused);
        // Old text is seeded first, so the empty check below shows the old contents are gone as
        // well, not only the new flavours.
        pasteboard.m_inner.writeTextFromOtherApp("old");
        EXPECT_FALSE(writeRich("**bold**", pasteboard)) << refused;
        EXPECT_TRUE(pasteboard.m_inner.contents().empty()) << refused;
    }
}

} // namespace
} // namespace brimla
