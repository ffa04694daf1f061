/*
 * Normalises text to Unicode NFC with ICU so that substring searches treat canonically equivalent
 * spellings as the same. The haystack is normalised once, and each needle is normalised on every
 * call.
 */
#include "ai/UnicodeMatch.h"

#include "base/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace brimla {

std::string canonicalForm(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Repaired before the status check, so the fallback returns below also give valid UTF-8.
    const std::string valid = text::toValidUTF8(utf8);
    // When ICU cannot provide its NFC normaliser, the text is returned repaired but not
    // normalised.
    if (U_FAILURE(status))
        return valid;
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(valid);
    const icu::UnicodeString normalized = nfc->normalize(source, status);
    if (U_FAILURE(status))
        return valid;
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

// Normalised once here, so repeated `contains` calls only pay for the needle.
CanonicalText::CanonicalText(std::string_view utf8) : m_normalized(canonicalForm(utf8)) {}

bool CanonicalText::contains(std::string_view needle) const
{
    if (needle.empty())
        return false;
    const std::string normalized = canonicalForm(needle);
    // A needle can be non-empty yet normalise to nothing; that case also never matches.
    return !normalized.empty() && m_normalized.find(normalized) != std::string::npos;
}

} // namespace brimla
