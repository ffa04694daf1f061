/*
 * Pulls the main page's HTML out of a web archive property list and returns it as UTF-8. The
 * archive is parsed with libplist, the bytes under WebMainResource and then WebResourceData are
 * taken out, and decode turns them into UTF-8 using the resource's WebResourceTextEncodingName
 * when ICU knows that name. A missing main resource or data entry yields none. Text that cannot be
 * decoded still yields a result, because decoding falls back to reading each byte as Latin-1.
 */
#include "convert/WebArchive.h"

#include "base/Text.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <string_view>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace brimla {

namespace {

// Lets a unique_ptr own the parsed plist root; freeing the root also frees the nodes below it, so
// the nodes dictItem returns are only usable while the root is alive.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterClose>;

// The child of dict under key, or null when dict is null or not a dictionary, the key is absent,
// or the child has another type, so lookups can be chained without checking each step.
plist_t dictItem(plist_t dict, const char* key, plist_type type)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    plist_t item = plist_dict_get_item(dict, key);
    return item && plist_get_node_type(item) == type ? item : nullptr;
}

// Maps each byte to the code point of the same value, so it cannot fail: byte 0xE9 becomes U+00E9,
// written as the two bytes C3 A9, while ASCII bytes stay one byte each.
std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes)
        text::appendUtf8(out, static_cast<unsigned char>(byte));
    return out;
}

// An ICU converter for the named character set that stops at the first invalid sequence, or null
// when ICU does not know the name.
ConverterPtr openStrictConverter(std::string_view name)
{
    // ucnv_open("") would open the process's default converter, which is not what the archive says.
    if (name.empty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(std::string(name).c_str(), &status));
    if (U_FAILURE(status) || !converter)
        return nullptr;
    // Without the stop callback ICU would put a substitution character in place of invalid bytes
    // and report success; stopping makes decodeWith fail instead, so decode can fall back to
    // Latin-1.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

std::optional<std::string> decodeWith(UConverter* converter, std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    const auto sourceLength = static_cast<int32_t>(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    // This first pass has no output buffer and only measures: ICU returns the UTF-8 length and
    // sets U_BUFFER_OVERFLOW_ERROR, which is the expected outcome here, not a failure.
    const int32_t needed =
        ucnv_toAlgorithmic(UCNV_UTF8, converter, nullptr, 0, bytes.data(), sourceLength, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::string out(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    // The measuring pass leaves the converter's state at the end of the input; resetting it makes
    // the second pass start from the same state as the first.
    ucnv_resetToUnicode(converter);
    ucnv_toAlgorithmic(UCNV_UTF8, converter, out.data(), needed, bytes.data(), sourceLength, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

bool isUtf8Converter(UConverter* converter)
{
    UErrorCode status = U_ZERO_ERROR;
    // ucnv_getName gives ICU's canonical name, so any alias that resolves to UTF-8 is caught here.
    return std::string_view(ucnv_getName(converter, &status)) == "UTF-8";
}

std::string decode(std::string_view bytes, std::string_view charset)
{
    const ConverterPtr converter = openStrictConverter(charset);
    // A known charset other than UTF-8 still yields text when its strict decoding fails: the bytes
    // are then read as Latin-1.
    if (converter && !isUtf8Converter(converter.get())) {
        if (std::optional<std::string> decoded = decodeWith(converter.get(), bytes))
            return *std::move(decoded);
        return latin1ToUtf8(bytes);
    }
    // UTF-8, named or by default.
    return text::isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

} // namespace

std::optional<std::string> htmlFromWebArchive(const Bytes& archive)
{
    // Empty archives are refused, and so are ones whose length does not fit the 32-bit size that
    // plist_from_memory takes.
    if (archive.empty() || archive.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // A NUL-terminated copy, so that no reader of the XML form can run past the end.
    const std::string data(archive.begin(), archive.end());
    plist_t parsed = nullptr;
    // The result code is not checked: when no root is produced, parsed is null, the first dictItem
    // below returns null, and the function returns none.
    plist_from_memory(data.c_str(), static_cast<uint32_t>(data.size()), &parsed);
    const PlistPtr root(parsed);

    plist_t mainResource = dictItem(root.get(), "WebMainResource", PLIST_DICT);
    plist_t resourceData = dictItem(mainResource, "WebResourceData", PLIST_DATA);
    if (!resourceData)
        return std::nullopt;
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(resourceData, &length);
    // A null data pointer is accepted only with a zero length, which then decodes as empty text.
    if (!bytes && length > 0)
        return std::nullopt;

    std::string_view charset;
    // The encoding name is optional; when it is missing or not a string, charset stays empty and
    // decode treats the data as UTF-8.
    if (plist_t name = dictItem(mainResource, "WebResourceTextEncodingName", PLIST_STRING)) {
        uint64_t nameLength = 0;
        const char* nameText = plist_get_string_ptr(name, &nameLength);
        if (nameText)
            charset = std::string_view(nameText, static_cast<std::size_t>(nameLength));
    }
    return decode(std::string_view(bytes ? bytes : "", static_cast<std::size_t>(length)), charset);
}

} // namespace brimla
