#include "base/Text.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace brimla::text {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Creating a break iterator loads rule data, and an iterator is not safe to share between threads,
// so each thread clones the process-wide prototype once and keeps it.
icu::BreakIterator& characterIterator()
{
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> iterator(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !iterator)
            throw std::runtime_error(std::string("cannot create a character break iterator: ") +
                                     u_errorName(status));
        return iterator;
    }();
    thread_local const std::unique_ptr<icu::BreakIterator> iterator(prototype->clone());
    return *iterator;
}

// Walks the character boundaries of UTF-8 text in place; ICU's UTF-8 UText reads ill-formed
// sequences as U+FFFD, so no validation or UTF-16 copy is needed first.
class GraphemeWalker final {
public:
    explicit GraphemeWalker(std::string_view utf8) : m_iterator(characterIterator())
    {
        UErrorCode status = U_ZERO_ERROR;
        m_text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (U_SUCCESS(status))
            m_iterator.setText(m_text, status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("cannot walk text: ") + u_errorName(status));
        m_iterator.first();
    }
    ~GraphemeWalker() { utext_close(m_text); }
    GraphemeWalker(const GraphemeWalker&) = delete;
    GraphemeWalker& operator=(const GraphemeWalker&) = delete;

    // The byte offset after the next character, or -1 at the end.
    int32_t next() { return m_iterator.next(); }

private:
    icu::BreakIterator& m_iterator;
    UText* m_text = nullptr;
};

bool isScalar(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::UnicodeString folded(std::string_view utf8)
{
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return text;
}

// Decodes one scalar, accepting exactly the well-formed sequences of the Unicode standard's
// table 3-7, which leaves out overlongs, surrogates and anything past U+10FFFF. An ill-formed
// sequence becomes one U+FFFD for its longest valid-looking start (at least one byte): the same
// substitution ICU makes, so counts and offsets agree with the ICU-based functions.
char32_t decode(std::string_view utf8, std::size_t& offset, bool& valid)
{
    valid = false;
    if (offset >= utf8.size())
        return replacementCharacter;
    const auto lead = static_cast<unsigned char>(utf8[offset]);
    if (lead < 0x80) {
        ++offset;
        valid = true;
        return lead;
    }

    std::size_t length = 0;
    unsigned char secondLow = 0x80; // the second byte's range depends on the lead
    unsigned char secondHigh = 0xBF;
    char32_t scalar = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        if (lead == 0xE0)
            secondLow = 0xA0; // overlong below
        else if (lead == 0xED)
            secondHigh = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0)
            secondLow = 0x90; // overlong below
        else if (lead == 0xF4)
            secondHigh = 0x8F; // past U+10FFFF above
    } else {
        ++offset;
        return replacementCharacter;
    }

    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (offset + i >= utf8.size()) {
            offset += i;
            return replacementCharacter;
        }
        const auto byte = static_cast<unsigned char>(utf8[offset + i]);
        if (byte < low || byte > high) {
            offset += i;
            return replacementCharacter;
        }
        scalar = (scalar << 6) | (byte & 0x3F);
    }
    offset += length;
    valid = true;
    return scalar;
}

// ASCII is classified without ICU: trimming runs on every run and paragraph the converters write.
bool isAsciiFastSpace(char32_t c)
{
    return c < 0x80 ? c == ' ' || c == '\t' : isSpace(c);
}

bool isAsciiFastSpaceOrNewline(char32_t c)
{
    return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : isSpaceOrNewline(c);
}

bool isLineBreak(char32_t c)
{
    return c < 0x80 ? c >= '\n' && c <= '\r' : isLineTerminator(c);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Only the characters removed and the first one kept at each end are looked at, so trimming a long
// line costs what its ends cost. The answer is that of a forward walk in which each ill-formed
// sequence reads as one U+FFFD, which no class holds: such bytes are kept.
template <typename InClass> std::string_view trim(std::string_view utf8, InClass inClass)
{
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t after = begin;
        if (!inClass(nextScalar(utf8, after)))
            break;
        begin = after;
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        // Back to the first byte of the last character: past at most three continuation bytes. A
        // sequence that does not decode to exactly that character is ill-formed, and is kept.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && isContinuationByte(utf8[start]))
            --start;
        std::size_t after = start;
        const char32_t last = nextScalar(utf8, after);
        if (after != end || !inClass(last))
            break;
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

// Calls `onEnd` with the end of each character of ASCII text, found without ICU, for as long as it
// returns true. Each byte is a character of its own but for CR LF, which is one (the
// grapheme-cluster rules GB3 to GB5 and GB999: no ASCII character extends or joins another). Key
// names, titles and short labels are mostly ASCII, and ICU's break rules and their data would
// otherwise be loaded for them alone.
template <typename OnEnd> void forEachAsciiGraphemeEnd(std::string_view ascii, OnEnd onEnd)
{
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == '\r' && i + 1 < ascii.size() && ascii[i + 1] == '\n')
            ++i;
        if (!onEnd(i + 1))
            return;
    }
}

} // namespace

std::size_t graphemeCount(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    if (isAscii(utf8)) {
        std::size_t count = 0;
        forEachAsciiGraphemeEnd(utf8, [&count](std::size_t) {
            ++count;
            return true;
        });
        return count;
    }
    GraphemeWalker walker(utf8);
    std::size_t count = 0;
    while (walker.next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::vector<std::size_t> graphemeEnds(std::string_view utf8)
{
    std::vector<std::size_t> ends;
    if (utf8.empty())
        return ends;
    if (isAscii(utf8)) {
        forEachAsciiGraphemeEnd(utf8, [&ends](std::size_t end) {
            ends.push_back(end);
            return true;
        });
        return ends;
    }
    GraphemeWalker walker(utf8);
    for (int32_t boundary = walker.next(); boundary != icu::BreakIterator::DONE; boundary = walker.next())
        ends.push_back(static_cast<std::size_t>(boundary));
    return ends;
}

std::string graphemePrefix(std::string_view utf8, std::size_t count)
{
    if (utf8.empty() || count == 0)
        return {};
    std::size_t end = 0;
    if (isAscii(utf8)) {
        std::size_t taken = 0;
        forEachAsciiGraphemeEnd(utf8, [&](std::size_t boundary) {
            end = boundary;
            return ++taken < count;
        });
        return std::string(utf8.substr(0, end));
    }
    GraphemeWalker walker(utf8);
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t boundary = walker.next();
        if (boundary == icu::BreakIterator::DONE)
            break;
        end = static_cast<std::size_t>(boundary);
    }
    return std::string(utf8.substr(0, end));
}

bool isSpace(char32_t c)
{
    return c == U'\t' || (isScalar(c) && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR);
}

bool isSpaceOrNewline(char32_t c)
{
    return isSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isDecimalDigit(char32_t c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return isScalar(c) && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isLineTerminator(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::size_t finalLineTerminatorLength(std::string_view utf8)
{
    if (utf8.ends_with("\r\n"))
        return 2;
    if (!utf8.empty() && utf8.back() >= '\n' && utf8.back() <= '\r')
        return 1;
    if (utf8.ends_with("\u0085"))
        return 2;
    if (utf8.ends_with("\u2028") || utf8.ends_with("\u2029"))
        return 3;
    return 0;
}

std::string_view trimSpaces(std::string_view utf8)
{
    return trim(utf8, isAsciiFastSpace);
}

std::string_view trimSpacesAndNewlines(std::string_view utf8)
{
    return trim(utf8, isAsciiFastSpaceOrNewline);
}

std::string_view trimLineBreaks(std::string_view utf8)
{
    return trim(utf8, isLineBreak);
}

bool containsSpaceOrNewline(std::string_view utf8)
{
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        if (isSpaceOrNewline(decodeUTF8(utf8, offset)))
            return true;
    }
    return false;
}

std::string collapseSpacesAndNewlines(std::string_view utf8)
{
    std::string collapsed;
    collapsed.reserve(utf8.size());
    bool inRun = false;
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        const std::size_t start = offset;
        if (isAsciiFastSpaceOrNewline(nextScalar(utf8, offset))) {
            if (!inRun)
                collapsed += ' ';
            inRun = true;
        } else {
            // Ill-formed bytes read as U+FFFD, which is no space: they are kept as they are.
            collapsed.append(utf8.substr(start, offset - start));
            inRun = false;
        }
    }
    return collapsed;
}

char32_t decodeUTF8(std::string_view utf8, std::size_t& offset)
{
    bool valid = true;
    return decode(utf8, offset, valid);
}

void appendUTF8(std::string& out, char32_t scalar)
{
    if (!isScalar(scalar))
        scalar = replacementCharacter;
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

bool isValidUTF8(std::string_view bytes)
{
    std::size_t offset = 0;
    bool valid = true;
    while (valid && offset < bytes.size()) {
        if (static_cast<unsigned char>(bytes[offset]) < 0x80)
            ++offset; // ASCII, by far the most common, without a call
        else
            decode(bytes, offset, valid);
    }
    return valid;
}

std::string toValidUTF8(std::string_view bytes)
{
    if (isValidUTF8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t offset = 0;
    while (offset < bytes.size())
        appendUTF8(out, decodeUTF8(bytes, offset));
    return out;
}

std::string asciiLowercased(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
    return lowered;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithIgnoringAsciiCase(a, b);
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string toLower(std::string_view utf8)
{
    if (isAscii(utf8)) {
        std::string lowered(utf8);
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
        return lowered;
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.toLower(icu::Locale::getRoot());
    std::string lowered;
    text.toUTF8String(lowered);
    return lowered;
}

std::string toUpper(std::string_view utf8)
{
    if (isAscii(utf8)) {
        std::string uppered(utf8);
        std::transform(uppered.begin(), uppered.end(), uppered.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        return uppered;
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.toUpper(icu::Locale::getRoot());
    std::string uppered;
    text.toUTF8String(uppered);
    return uppered;
}

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle)
{
    return CaseInsensitiveFinder(needle).isFoundIn(haystack);
}

struct CaseInsensitiveFinder::Folded {
    icu::UnicodeString needle;
};

CaseInsensitiveFinder::CaseInsensitiveFinder(std::string_view needle)
    : m_needle(needle), m_needleIsAscii(isAscii(needle)),
      m_folded(std::make_unique<Folded>(Folded{folded(needle)}))
{
}

CaseInsensitiveFinder::~CaseInsensitiveFinder() = default;

bool CaseInsensitiveFinder::isFoundIn(std::string_view haystack) const
{
    if (m_needle.empty())
        return true;
    // ASCII folds to ASCII only when both sides are ASCII: "ß" folds to "ss" and the Kelvin sign
    // to "k", so a non-ASCII haystack needs full folding even for an ASCII needle.
    if (m_needleIsAscii && isAscii(haystack)) {
        const auto found = std::search(haystack.begin(), haystack.end(), m_needle.begin(), m_needle.end(),
                                       [](char a, char b) { return asciiLower(a) == asciiLower(b); });
        return found != haystack.end();
    }
    return folded(haystack).indexOf(m_folded->needle) >= 0;
}

std::string caseFolded(std::string_view utf8)
{
    std::string result;
    folded(utf8).toUTF8String(result);
    return result;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace brimla::text
