/*
 * Unit tests for the values ClipboardItem derives from its fields: the title shown in the list,
 * whether text counts as one web address, the mapping between content types and their raw strings,
 * and equality. The table-driven tests build their items through textItem and stream each row's
 * label or text with its expectation, so a failing row names itself.
 */
#include "history/ClipboardItem.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

// Only the content type and text are set, and the id stays default, so tests that compare items
// assign ids themselves.
ClipboardItem textItem(std::optional<std::string> text)
{
    ClipboardItem item;
    item.contentType = ClipboardContentType::text;
    item.textContent = std::move(text);
    return item;
}

// Concatenates piece the given number of times; zero or a negative count gives the empty string.
std::string repeat(std::string_view piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

// The 80 and 81 rows pin the cut exactly: 81 characters keep 80 and gain one ellipsis character,
// not three dots. The flag row shows that each pair of regional indicators counts as one
// character, so 80 pairs are not cut.
TEST(ClipboardItemTitle, CollapsesWhiteSpaceAndCutsAtEightyCharacters)
{
    const struct {
        const char* what;
        std::optional<std::string> text;
        std::string title;
    } cases[] = {
        {"80 characters are their own title", repeat("a", 80), repeat("a", 80)},
        {"81 characters become 80 and an ellipsis", repeat("a", 81), repeat("a", 80) + "\u2026"},
        {"lines, tabs and double blanks collapse", "  first line\n\tsecond  line\r\n\u00a0third  ",
         "first line second line third"},
        {"only white space gives the empty title", " \t\n\u2028 ", ""},
        {"no text gives the empty title", std::nullopt, ""},
        // "e" + combining acute is one character: 81 of them are cut after 80, never inside one.
        {"characters, not bytes or scalars", repeat("e\u0301", 81), repeat("e\u0301", 80) + "\u2026"},
        {"flags are one character each", repeat("\U0001F1F3\U0001F1F4", 80),
         repeat("\U0001F1F3\U0001F1F4", 80)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textItem(c.text).displayTitle(), c.title) << c.what;
}

// The title of an image item does not depend on its bytes, and it needs no text.
TEST(ClipboardItemTitle, ImageIsImage)
{
    ClipboardItem item;
    item.contentType = ClipboardContentType::image;
    item.imageData = Bytes{0x89, 'P', 'N', 'G'};
    EXPECT_EQ(item.displayTitle(), "Image");
}

// The whole trimmed text must be a single http or https address. The scheme may be in any case and
// the path may hold non-ASCII letters, but a space inside, another scheme, a missing scheme,
// leading words, a bad percent escape, empty text or no text all fail.
TEST(ClipboardItemURL, OnlyOneHTTPAddress)
{
    const struct {
        std::optional<std::string> text;
        bool isURL;
    } cases[] = {
        {"https://example.com/path?q=1#top", true},
        {"  http://example.com \n", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://no.wikipedia.org/wiki/Bl\u00e5b\u00e6r", true},
        {"https://example.com/a b", false},
        {"ftp://example.com/file", false},
        {"example.com", false},
        {"mailto:someone@example.com", false},
        {"see https://example.com", false},
        {"https://example.com/%zz", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textItem(c.text).isURL(), c.isURL) << c.text.value_or("(none)");

    // The content type decides first: an image item is never a URL, even when its textContent
    // holds one.
    ClipboardItem image;
    image.contentType = ClipboardContentType::image;
    image.textContent = "https://example.com";
    EXPECT_FALSE(image.isURL());
}

TEST(ClipboardContentType, DecodesOnlyItsRawValues)
{
    EXPECT_EQ(clipboardContentTypeFromRaw("text"), ClipboardContentType::text);
    EXPECT_EQ(clipboardContentTypeFromRaw("image"), ClipboardContentType::image);
    // Decoding is exact: other case, a prefix, the empty string or a trailing blank all give
    // nullopt.
    for (const char* raw : {"Text", "img", "", "text "})
        EXPECT_EQ(clipboardContentTypeFromRaw(raw), std::nullopt) << raw;
    EXPECT_EQ(rawValue(ClipboardContentType::image), "image");
}

// Equality compares ids only. a and b differ in text but share an id, so they are equal; a and c
// share text but not an id, so they differ.
TEST(ClipboardItemIdentity, SameRecordMeansSameID)
{
    ClipboardItem a = textItem("one");
    a.id = UUID::random();
    ClipboardItem b = textItem("two");
    b.id = a.id;
    ClipboardItem c = textItem("one");
    c.id = UUID::random();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
} // namespace brimla
