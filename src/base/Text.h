#pragma once

// Text utilities over UTF-8. "Characters" are user-perceived characters (extended grapheme
// clusters). Invalid UTF-8 never fails: each ill-formed sequence (the longest start of a
// well-formed one, else a single byte) reads as one U+FFFD, as in ICU.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::text {

// Number of user-perceived characters.
std::size_t graphemeCount(std::string_view utf8);

// The byte offset at which each user-perceived character ends, in order; empty for empty text.
std::vector<std::size_t> graphemeEnds(std::string_view utf8);

// The first `count` user-perceived characters (the whole text when it has fewer).
std::string graphemePrefix(std::string_view utf8, std::size_t count);

// "Spaces": Unicode general category Zs plus TAB.
bool isSpace(char32_t c);
// "Spaces and newlines": spaces plus U+000A..U+000D, U+0085, U+2028 and U+2029. This is also
// Unicode White_Space, what "\s" means in an ICU pattern.
bool isSpaceOrNewline(char32_t c);
// A decimal digit of any script (general category Nd), what "\d" means in an ICU pattern.
bool isDecimalDigit(char32_t c);
// A character that "." does not match in an ICU pattern: U+000A..U+000D, U+0085, U+2028, U+2029.
bool isLineTerminator(char32_t c);

// Removes characters of the named class from both ends, looking only as far as they go. The one
// trimming of the code base: test for blank text as trimSpacesAndNewlines(text).empty().
std::string_view trimSpaces(std::string_view utf8);
std::string_view trimSpacesAndNewlines(std::string_view utf8);
// Line breaks only: U+000A..U+000D, U+0085, U+2028 and U+2029 (spaces and TABs stay).
std::string_view trimLineBreaks(std::string_view utf8);

// True when any character of the text belongs to "spaces and newlines".
bool containsSpaceOrNewline(std::string_view utf8);

// Each run of "spaces and newlines" becomes one space; every other byte stays as it is. The same
// as replacing the ICU pattern "\s+" with " ", without ICU's pattern engine.
std::string collapseSpacesAndNewlines(std::string_view utf8);

// Decodes one scalar at `offset` (which must be inside the text) and advances it; an ill-formed
// sequence yields U+FFFD and advances past that sequence, at least one byte.
char32_t decodeUTF8(std::string_view utf8, std::size_t& offset);

// decodeUTF8 with an ASCII byte read in place, for loops over mostly ASCII text.
inline char32_t nextScalar(std::string_view utf8, std::size_t& offset)
{
    const auto byte = static_cast<unsigned char>(utf8[offset]);
    if (byte < 0x80) {
        ++offset;
        return byte;
    }
    return decodeUTF8(utf8, offset);
}

// The length in bytes of one line terminator that ends the text (CR LF counts as one), or 0: where
// "$" also matches in an ICU pattern without multi-line mode.
std::size_t finalLineTerminatorLength(std::string_view utf8);

// Appends the UTF-8 form of a scalar; a surrogate or a value past U+10FFFF appends U+FFFD.
void appendUTF8(std::string& out, char32_t scalar);

// True when the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view bytes);

// Well-formed UTF-8: invalid sequences become U+FFFD.
std::string toValidUTF8(std::string_view bytes);

// Lower case by Unicode's full default mapping, the same in every locale ("İ" becomes "i̇").
std::string toLower(std::string_view utf8);
// Upper case by Unicode's full default mapping, the same in every locale ("ß" becomes "SS").
std::string toUpper(std::string_view utf8);

// ASCII letters in lower case, every other byte as it is: for names that are ASCII by definition
// (URL schemes, tags, attributes, character sets, desktop-file ids), the same in every locale.
constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string asciiLowercased(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// Localized, case-insensitive "contains" (Unicode full case folding). An empty needle matches.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);

// The value of an ASCII hexadecimal digit, or -1 for any other byte.
int hexDigitValue(char c);

// The text under Unicode full case folding ("Straße" and "STRASSE" both become "strasse"), in
// UTF-8; ill-formed bytes become U+FFFD. "contains" above is "contains" on these.
std::string caseFolded(std::string_view utf8);

// The same test for one needle against many texts: the needle is folded once.
class CaseInsensitiveFinder final {
public:
    explicit CaseInsensitiveFinder(std::string_view needle);
    ~CaseInsensitiveFinder();
    CaseInsensitiveFinder(const CaseInsensitiveFinder&) = delete;
    CaseInsensitiveFinder& operator=(const CaseInsensitiveFinder&) = delete;

    bool isFoundIn(std::string_view haystack) const;

private:
    struct Folded;
    std::string m_needle;
    bool m_needleIsAscii;
    std::unique_ptr<Folded> m_folded;
};

} // namespace brimla::text
