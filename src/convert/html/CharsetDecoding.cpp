/*
 * Decodes bytes in a named character set to UTF-8, always producing a result. decodeCharset opens
 * a strict ICU converter for the name. A known charset other than UTF-8 is converted by decodeWith
 * in two passes; if that conversion stops on invalid input, the bytes are read as Latin-1 instead.
 * An empty or unknown name, or one that ICU resolves to UTF-8, keeps the bytes when they are valid
 * UTF-8 and reads them as Latin-1 otherwise.
 */
#include "convert/html/CharsetDecoding.h"

#include "base/ICUConverter.h"
#include "base/Text.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace brimla {

namespace {

std::string latin1ToUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes)
        text::appendUTF8(out, static_cast<unsigned char>(byte));
    return out;
}

// An ICU converter for the named character set that stops at the first invalid sequence, or null
// when ICU does not know the name.
ICUConverterPtr openStrictConverter(std::string_view name)
{
    // ucnv_open("") would open the process's default converter, which is not what was named.
    if (name.empty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ICUConverterPtr converter(ucnv_open(std::string(name).c_str(), &status));
    if (U_FAILURE(status) || !converter)
        return nullptr;
    // With the stop callback an invalid sequence makes the conversion fail rather than be
    // replaced, which is what lets decodeCharset fall back to Latin-1.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

std::optional<std::string> decodeWith(UConverter* converter, std::string_view bytes)
{
    // ICU takes the input length as int32_t; longer input gets none here, so decodeCharset reads
    // it as Latin-1.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    const auto sourceLength = static_cast<int32_t>(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed =
        ucnv_toAlgorithmic(UCNV_UTF8, converter, nullptr, 0, bytes.data(), sourceLength, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    std::string out(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    // The measuring pass above left the converter at the end of the input; the reset makes the
    // real pass start from the same state.
    ucnv_resetToUnicode(converter);
    ucnv_toAlgorithmic(UCNV_UTF8, converter, out.data(), needed, bytes.data(), sourceLength, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

bool isUTF8Converter(UConverter* converter)
{
    UErrorCode status = U_ZERO_ERROR;
    return std::string_view(ucnv_getName(converter, &status)) == "UTF-8";
}

} // namespace

std::string decodeCharset(std::string_view bytes, std::string_view charset)
{
    const ICUConverterPtr converter = openStrictConverter(charset);
    if (converter && !isUTF8Converter(converter.get())) {
        if (std::optional<std::string> decoded = decodeWith(converter.get(), bytes))
            return *std::move(decoded);
        return latin1ToUTF8(bytes);
    }
    // UTF-8, named or by default.
    return text::isValidUTF8(bytes) ? std::string(bytes) : latin1ToUTF8(bytes);
}

} // namespace brimla
