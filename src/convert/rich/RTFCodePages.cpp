/*
 * Turns RTF's 8-bit text into UTF-8. A font's charset maps to a Windows code page. The decoder
 * builds a Page the first time it meets a code page and keeps it for its own lifetime, so later
 * runs in that page cost only a map lookup. Single-byte pages become a 256-entry table and drop
 * their ICU converter. Multi-byte pages keep the converter, and each decode call converts its
 * bytes as one whole string.
 */
#include "convert/rich/RTFCodePages.h"

#include "base/ICUConverter.h"
#include "base/Text.h"

#include <string>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <vector>

namespace brimla::rich {

int codePageForCharset(int charset)
{
    // Only the charsets listed change the code page; any other gives 0.
    switch (charset) {
    case 77:
        return 10000; // Mac Roman
    case 128:
        return 932; // Shift JIS
    case 129:
        return 949; // Hangul
    case 134:
        return 936; // GB2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

namespace {

std::string converterName(int codePage)
{
    // ICU converter names: 10000 and 65001 by name, the five listed pages as "windows-N", any
    // other as "cpN", so 1251 becomes "cp1251".
    switch (codePage) {
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
        return "windows-" + std::to_string(codePage);
    default:
        return "cp" + std::to_string(codePage);
    }
}

ICUConverterPtr openConverter(int codePage)
{
    UErrorCode status = U_ZERO_ERROR;
    ICUConverterPtr converter(ucnv_open(converterName(codePage).c_str(), &status));
    // Any failure, including a name ICU does not know, gives a null converter for the caller to
    // fall back on.
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

} // namespace

struct RTFTextDecoder::Page {
    // Single-byte pages: the scalar of every byte. Others convert through ICU.
    bool singleByte = true;
    std::array<char32_t, 256> scalars{};
    ICUConverterPtr converter;
    std::vector<UChar> units;
};

RTFTextDecoder::RTFTextDecoder() = default;
RTFTextDecoder::~RTFTextDecoder() = default;

RTFTextDecoder::Page& RTFTextDecoder::page(int codePage)
{
    // operator[] inserts an empty slot for a page seen for the first time; the Page is then built
    // into it once and reused.
    auto& slot = m_pages[codePage];
    if (slot)
        return *slot;
    slot = std::make_unique<Page>();
    Page& result = *slot;
    result.converter = openConverter(codePage);
    // A code page ICU cannot open reads as the default 1252.
    if (!result.converter)
        result.converter = openConverter(defaultCodePage);
    if (!result.converter) { // ICU without its data: Latin-1 at least
        for (std::size_t byte = 0; byte < 256; ++byte)
            result.scalars[byte] = static_cast<char32_t>(byte);
        return result;
    }
    // More than one byte per character: the converter is kept, and decode converts whole runs
    // through it.
    if (ucnv_getMaxCharSize(result.converter.get()) > 1) {
        result.singleByte = false;
        return result;
    }
    // Each byte is converted on its own. A failure, or a result that is not one non-surrogate
    // UTF-16 unit, becomes U+FFFD.
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const char input = static_cast<char>(byte);
        UChar output[4];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(result.converter.get(), output, 4, &input, 1, &status);
        char32_t scalar = U'\uFFFD';
        if (U_SUCCESS(status) && length == 1 && !U16_IS_SURROGATE(output[0]))
            scalar = output[0];
        // ICU substitutes SUB for bytes a single-byte page leaves undefined.
        if (scalar == U'\x1A' && byte != 0x1A)
            scalar = U'\uFFFD';
        result.scalars[byte] = scalar;
    }
    // The table now covers every byte, so the converter is no longer needed.
    result.converter.reset();
    return result;
}

void RTFTextDecoder::decode(std::string_view bytes, int codePage, std::string& out)
{
    if (bytes.empty())
        return;
    Page& target = page(codePage);
    if (target.singleByte) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            // An ASCII byte that maps to itself is copied as is; any other byte is UTF-8-encoded
            // from its table scalar.
            if (byte < 0x80 && target.scalars[byte] == byte)
                out += c;
            else
                text::appendUTF8(out, target.scalars[byte]);
        }
        return;
    }
    // Room for two UTF-16 units per input byte plus two; the buffer lives in the Page and is
    // reused by later calls.
    target.units.resize(bytes.size() * 2 + 2);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(target.converter.get(), target.units.data(), static_cast<int32_t>(target.units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // A failed conversion yields a single U+FFFD for the whole run, not one per byte.
    if (U_FAILURE(status)) {
        out += "\uFFFD";
        return;
    }
    for (int32_t i = 0; i < length;) {
        char32_t scalar;
        // U16_NEXT joins a surrogate pair into one scalar before it is encoded as UTF-8.
        U16_NEXT(target.units.data(), i, length, scalar);
        text::appendUTF8(out, scalar);
    }
}

} // namespace brimla::rich
