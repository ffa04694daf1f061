/*
 * Builds web archive property lists with libplist, writes them in binary and XML form, and passes
 * the bytes to htmlFromWebArchive, which should return the main resource's data decoded to UTF-8
 * by its encoding name, or std::nullopt. archive() makes a well-formed dictionary that each test
 * then edits, truncates or corrupts; binary() and xml() copy libplist's output into Bytes. One
 * test also runs the whole Converter on a snapshot to show that a page in a legacy character set
 * is decoded once. Plist frees each root through plist_free when it goes out of scope.
 */
#include "convert/html/WebArchive.h"

#include "convert/Converter.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <plist/plist.h>
#include <string>
#include <string_view>

namespace brimla {
namespace {

using namespace std::string_view_literals;

// Property lists are made with libplist's own writers, so the fixtures are what a real reader sees.
struct PlistFree {
    // Deleter for unique_ptr: plist_free releases the root together with every node attached under
    // it.
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

plist_t dataNode(std::string_view bytes)
{
    // The length comes from the view, so embedded NUL bytes in the UTF-16 fixtures are kept.
    return plist_new_data(bytes.data(), bytes.size());
}

// The dictionary a browser writes: the main resource with its data, MIME type, URL and encoding
// name, and one subresource.
Plist archive(std::string_view html, std::optional<std::string> encodingName)
{
    // Every node below is attached to root, and plist_dict_set_item takes ownership, so only root
    // is wrapped in a Plist.
    plist_t main = plist_new_dict();
    plist_dict_set_item(main, "WebResourceData", dataNode(html));
    plist_dict_set_item(main, "WebResourceMIMEType", plist_new_string("text/html"));
    plist_dict_set_item(main, "WebResourceURL", plist_new_string("https://example.org/table.html"));
    plist_dict_set_item(main, "WebResourceFrameName", plist_new_string(""));
    // With no name, the key is left out entirely, so tests can tell a missing key from an empty
    // one.
    if (encodingName)
        plist_dict_set_item(main, "WebResourceTextEncodingName", plist_new_string(encodingName->c_str()));

    plist_t image = plist_new_dict();
    // The subresource never appears in the expected output, so only the main resource's data is
    // read.
    plist_dict_set_item(image, "WebResourceData", dataNode("\x89PNG\r\n\x1a\n"sv));
    plist_dict_set_item(image, "WebResourceMIMEType", plist_new_string("image/png"));
    plist_t subresources = plist_new_array();
    plist_array_append_item(subresources, image);

    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "WebMainResource", main);
    plist_dict_set_item(root, "WebSubresources", subresources);
    return Plist(root);
}

Bytes binary(const Plist& plist)
{
    char* out = nullptr;
    uint32_t length = 0;
    // plist_to_bin allocates out; the bytes are copied into Bytes before plist_to_bin_free
    // releases the buffer.
    plist_to_bin(plist.get(), &out, &length);
    Bytes bytes(out, out + length);
    plist_to_bin_free(out);
    return bytes;
}

Bytes xml(const Plist& plist)
{
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(plist.get(), &out, &length);
    Bytes bytes(out, out + length);
    plist_to_xml_free(out);
    return bytes;
}

// Holds Latin and CJK characters, so any wrong decoding changes the result.
const std::string norwegianTable = "<table><tr><th>Sted</th><th>\u90FD\u5E02</th></tr>"
                                   "<tr><td>Troms\u00F8</td><td>\u6771\u4EAC</td></tr></table>";

TEST(WebArchiveTest, ReadsTheMainResourceOfBinaryAndXMLArchives)
{
    const Plist plist = archive(norwegianTable, "UTF-8");
    // Binary and XML forms of the same dictionary must give identical HTML.
    EXPECT_EQ(htmlFromWebArchive(binary(plist)), norwegianTable);
    EXPECT_EQ(htmlFromWebArchive(xml(plist)), norwegianTable);
}

TEST(WebArchiveTest, DecodesTheNamedCharacterSet)
{
    struct Case {
        std::optional<std::string> encoding;
        std::string_view data;
        std::string html;
    };
    // Unknown or empty names fall back to UTF-8, and bytes invalid in the named set are read as
    // Latin-1 one byte at a time. For example, "UTF-8" with a lone 0xF8 gives U+00F8, and a
    // shift_jis 0x93 with nothing after it gives U+0093. The UTF-16 rows have no closing tag in
    // their data, so none appears in the output.
    const Case cases[] = {
        {std::nullopt, "<p>Troms\xC3\xB8</p>", "<p>Troms\u00F8</p>"},
        {"utf-8", "<p>\xE6\x97\xA5\xE6\x9C\xAC</p>", "<p>\u65E5\u672C</p>"},
        {"ISO-8859-1", "<p>Troms\xF8</p>", "<p>Troms\u00F8</p>"},
        {"windows-1252", "<p>\x80 5</p>", "<p>\u20AC 5</p>"},
        {"shift_jis", "<p>\x93\xFA\x96\x7B</p>", "<p>\u65E5\u672C</p>"},
        {"utf-16", "\xFF\xFE<\0p\0>\0\xF8\0"sv, "<p>\u00F8"},
        {"UTF-16BE", "\0<\0p\0>\x65\xE5"sv, "<p>\u65E5"},
        // An unknown name falls back to UTF-8.
        {"x-no-such-charset", "<p>\xC3\xB8</p>", "<p>\u00F8</p>"},
        {"", "<p>\xC3\xB8</p>", "<p>\u00F8</p>"},
        // Bytes that are not valid in the named set are read as ISO Latin-1.
        {"UTF-8", "<p>\xF8</p>", "<p>\u00F8</p>"},
        {std::nullopt, "<p>\xC3</p>", "<p>\u00C3</p>"},
        {"shift_jis", "<p>\x93", "<p>\u0093"},
        {"UTF-8", "", ""},
    };
    for (const Case& c : cases) {
        // Names the case in failure messages; an absent encoding prints as (none).
        const std::string name = c.encoding.value_or("(none)");
        EXPECT_EQ(htmlFromWebArchive(binary(archive(c.data, c.encoding))), c.html) << name;
        EXPECT_EQ(htmlFromWebArchive(xml(archive(c.data, c.encoding))), c.html) << name;
    }
}

// The archive's text is decoded already: the page's own meta tag must not decode it again.
TEST(WebArchiveTest, APageInALegacyCharacterSetIsDecodedOnce)
{
    // Both the archive's encoding name and the page's meta say windows-1252, and ø is stored as
    // its single windows-1252 byte.
    ClipboardSnapshot snapshot;
    snapshot.webArchive =
        binary(archive("<meta charset=\"windows-1252\"><table><tr><th>By</th><th>Tall</th></tr>"
                       "<tr><td>Troms\xF8</td><td>1</td></tr></table>",
                       "windows-1252"));
    const Conversion conversion = Converter::convert(snapshot);
    ASSERT_TRUE(conversion.markdown.has_value());
    // Finding "Tromsø |" shows the cell reached a table row decoded once; a second decoding would
    // have turned each UTF-8 byte of ø into a character of its own.
    EXPECT_NE(conversion.markdown->find("Troms\u00F8 |"), std::string::npos) << *conversion.markdown;
}

TEST(WebArchiveTest, EncodingNameOfAnotherTypeMeansUTF8)
{
    // The encoding name is replaced with an unsigned integer; a name that is not a string is
    // treated like no name, so the UTF-8 bytes decode.
    const Plist plist = archive("<p>\xC3\xB8</p>", std::nullopt);
    plist_dict_set_item(plist_dict_get_item(plist.get(), "WebMainResource"), "WebResourceTextEncodingName",
                        plist_new_uint(4));
    EXPECT_EQ(htmlFromWebArchive(binary(plist)), "<p>\u00F8</p>");
}

TEST(WebArchiveTest, MissingEntriesOrWrongTypesGiveNone)
{
    using Edit = std::function<void(plist_t root)>;
    // Each edit removes one required entry or gives it the wrong type; both serialised forms must
    // then give nullopt.
    const std::pair<const char*, Edit> edits[] = {
        {"no main resource", [](plist_t root) { plist_dict_remove_item(root, "WebMainResource"); }},
        {"main resource is a string",
         [](plist_t root) { plist_dict_set_item(root, "WebMainResource", plist_new_string("<p>x</p>")); }},
        {"no data",
         [](plist_t root) {
             plist_dict_remove_item(plist_dict_get_item(root, "WebMainResource"), "WebResourceData");
         }},
        {"data is a string",
         [](plist_t root) {
             plist_dict_set_item(plist_dict_get_item(root, "WebMainResource"), "WebResourceData",
                                 plist_new_string("<p>x</p>"));
         }},
    };
    for (const auto& [name, edit] : edits) {
        const Plist plist = archive("<p>x</p>", "UTF-8");
        edit(plist.get());
        EXPECT_EQ(htmlFromWebArchive(binary(plist)), std::nullopt) << name;
        EXPECT_EQ(htmlFromWebArchive(xml(plist)), std::nullopt) << name;
    }

    // A root that is an array rather than a dictionary has no main resource at all.
    plist_t array = plist_new_array();
    plist_array_append_item(array, dataNode("<p>x</p>"));
    EXPECT_EQ(htmlFromWebArchive(binary(Plist(array))), std::nullopt);
}

TEST(WebArchiveTest, BrokenArchivesGiveNone)
{
    const Bytes good = binary(archive(norwegianTable, "UTF-8"));
    const Bytes goodXML = xml(archive(norwegianTable, "UTF-8"));

    // Each entry is cut short or is not an archive; none may give partial HTML.
    std::vector<std::pair<std::string, Bytes>> broken = {
        {"empty", {}},
        {"HTML, not an archive", bytesFromString(norwegianTable)},
        {"magic only", bytesFromString("bplist00")},
        {"binary cut in half",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"binary without its trailer", Bytes(good.begin(), good.end() - 32)},
        {"XML cut in half",
         Bytes(goodXML.begin(), goodXML.begin() + static_cast<std::ptrdiff_t>(goodXML.size() / 2))},
    };

    // The trailer's last 32 bytes: sizes of offsets and references, object count, top object and
    // the offset table's position. Each field is set to nonsense in turn (a top object of 0 would
    // be the real root).
    const std::pair<std::size_t, std::size_t> trailerFields[] = {{6, 1}, {7, 1}, {8, 8}, {16, 8}, {24, 8}};
    // Each field is overwritten with each fill in turn: 5 fields × 3 fills, less the one skipped
    // case, gives 14 garbled archives.
    const unsigned char fills[] = {0x00, 0x7F, 0xFF};
    for (const auto& [offset, size] : trailerFields) {
        for (const unsigned char fill : fills) {
            if (offset == 16 && fill == 0x00)
                continue;
            Bytes garbled = good;
            // Overwrites size bytes starting offset bytes into the final 32-byte trailer.
            std::fill_n(garbled.end() - 32 + static_cast<std::ptrdiff_t>(offset), size, fill);
            broken.push_back(
                {"trailer field at " + std::to_string(offset) + " set to " + std::to_string(fill), garbled});
        }
    }
    for (const auto& [name, bytes] : broken)
        EXPECT_EQ(htmlFromWebArchive(bytes), std::nullopt) << name;

    // Every byte of a good archive flipped in turn: any result, but no crash.
    for (std::size_t i = 0; i < good.size(); ++i) {
        // No expectation on the result: each call only has to return.
        Bytes garbled = good;
        garbled[i] ^= 0xFF;
        (void)htmlFromWebArchive(garbled);
    }
}

TEST(WebArchiveTest, HostileSizesGiveNone)
{
    // A data object whose length claims far more bytes than the archive holds: the marker 0x4F
    // (data, length follows) then an 8-byte integer of 2^62.
    const Bytes good = binary(archive("<p>x</p>", "UTF-8"));
    const std::string marker = "\x48<p>x</p>"; // data of 8 bytes
    const std::string text(good.begin(), good.end());
    // Finds the data object in the binary output by its marker and content, so the edit changes
    // that object alone.
    const std::size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos);
    // The archive is rebuilt from the bytes before the object, then the oversized length claim in
    // place of the marker and content, then the unchanged rest.
    Bytes huge(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at));
    const unsigned char claim[] = {0x4F, 0x13, 0x40, 0, 0, 0, 0, 0, 0, 0};
    huge.insert(huge.end(), std::begin(claim), std::end(claim));
    huge.insert(huge.end(), good.begin() + static_cast<std::ptrdiff_t>(at + marker.size()), good.end());
    EXPECT_EQ(htmlFromWebArchive(huge), std::nullopt);

    // Deeply nested XML.
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // 100,000 array tags that are never closed inside the plist element; the result must be
    // nullopt.
    for (int i = 0; i < 100'000; ++i)
        deep += "<array>";
    deep += "</plist>";
    EXPECT_EQ(htmlFromWebArchive(bytesFromString(deep)), std::nullopt);
}

} // namespace
} // namespace brimla
