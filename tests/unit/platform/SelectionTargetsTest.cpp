// Which X11 targets the clipboard is read from, and how their bytes become text.

#include "adapters/x11/SelectionTargets.h"

#include "base/Bytes.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

using namespace selection_targets;
using namespace std::string_literals;
using Targets = std::vector<std::string>;

TEST(SelectionTargetsTest, ReadsOnlyWhatTheTypedFlavoursNeedAndNothingOfConcealedContent)
{
    struct Case {
        const char* what;
        Targets offered;
        Targets read;
    };
    // In each case, the "read" list gives both which targets are taken and their order. Only the
    // best text target is taken, for example UTF8_STRING over STRING and text/plain, and only one
    // image, for example PNG over BMP. The hint comes before the text. A concealed type empties
    // the list.
    const Case cases[] = {
        {"a browser's copy: the best text target, then HTML, then PNG",
         {"TARGETS", "TIMESTAMP", "STRING", "text/plain", "UTF8_STRING", "text/html", "image/png",
          "image/bmp"},
         {"UTF8_STRING", "text/html", "image/png"}},
        {"RTF under its other name, TIFF, a web archive",
         {"text/plain;charset=utf-8", "application/rtf", "image/tiff", "com.apple.webarchive"},
         {"text/plain;charset=utf-8", "application/rtf", "com.apple.webarchive", "image/tiff"}},
        {"Latin-1 text only", {"STRING", "LENGTH"}, {"STRING"}},
        {"the password manager's hint comes first",
         {"UTF8_STRING", "x-kde-passwordManagerHint"},
         {"x-kde-passwordManagerHint", "UTF8_STRING"}},
        {"concealed content is not read at all", {"UTF8_STRING", "org.nspasteboard.ConcealedType"}, {}},
        {"nothing offered", {}, {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(typedFlavourTargets(test.offered), test.read) << test.what;

    // Only the hint target with the bytes "secret" stops the read; other bytes, or the same bytes
    // under a text target, do not.
    EXPECT_TRUE(endsTypedRead("x-kde-passwordManagerHint", bytesFromString("secret")));
    EXPECT_FALSE(endsTypedRead("x-kde-passwordManagerHint", bytesFromString("public")));
    EXPECT_FALSE(endsTypedRead("UTF8_STRING", bytesFromString("secret")));
}

TEST(SelectionTargetsTest, DecodesEachTextTargetsEncodingAndReplacesWhatIsNotText)
{
    struct Case {
        const char* target;
        std::string bytes;
        std::string text;
    };
    // STRING is Latin-1, so 0xE5 becomes C3 A5. Trailing NULs are dropped. HTML that starts with
    // FF FE is read as UTF-16LE. Each byte that is not valid UTF-8 becomes U+FFFD: 0xC3 before "("
    // is replaced, and the "(" is kept.
    const Case cases[] = {
        {"UTF8_STRING", "bl\xC3\xA5 \xE2\x82\xAC", "bl\xC3\xA5 \xE2\x82\xAC"},
        {"STRING", "bl\xE5", "bl\xC3\xA5"},
        {"text/plain", "ends with NULs\0\0"s, "ends with NULs"},
        {"text/html", "\xFF\xFE<\0p\0>\0"s, "<p>"},
        {"UTF8_STRING", "a \xC3\x28 b \xFF", "a \xEF\xBF\xBD( b \xEF\xBF\xBD"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(decodeText(test.target, bytesFromString(test.bytes)), test.text) << test.target;
}

TEST(SelectionTargetsTest, NamesItemTypesAsTheToolkitDoes)
{
    const Targets offered = {"TARGETS",   "MULTIPLE", "UTF8_STRING",
                             "STRING",    "TEXT",     "COMPOUND_TEXT",
                             "text/html", "PIXMAP",   "chromium/x-source-url"};
    Targets named;
    for (const std::string& target : offered) {
        // TARGETS, MULTIPLE and PIXMAP get no name and are skipped.
        if (auto name = itemTypeName(target))
            named.push_back(*name);
    }
    // UTF8_STRING, STRING and TEXT all map to text/plain.
    EXPECT_EQ(named, (Targets{"text/plain", "text/plain", "text/plain", "COMPOUND_TEXT", "text/html",
                              "chromium/x-source-url"}));
    // The three text/plain names collapse into a single "text/plain;charset=utf-8", and
    // COMPOUND_TEXT is not among the pasteboard types.
    EXPECT_EQ(pasteboardTypes(offered),
              (Targets{"text/plain;charset=utf-8", "text/html", "chromium/x-source-url"}));
}

} // namespace
} // namespace brimla
