/*
 * Tests the text helpers: grapheme counts, prefixes and byte-offset ends, case mapping, the space
 * and line-break classes, trimming, collapsing, ASCII folding, UTF-8 decoding, encoding and
 * repair, and case-insensitive search. Several tests compare a helper with a slower referee on
 * thousands of random strings. The referees are ICU's break iterator and root-locale upper case
 * for the ASCII paths, a forward decoding walk for trimming, and an ICU regex for collapsing. Each
 * generator has a fixed seed, so a failing string comes back on every run. Ill-formed UTF-8 pieces
 * are mixed into most inputs.
 */
#include "base/Text.h"

#include "base/Regex.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <vector>

namespace brimla::text {
namespace {

// Counts extended grapheme clusters. A base with a combining mark, a ZWJ family, an emoji with a
// skin tone, a regional-indicator pair, CRLF and a Hangul syllable built from jamo each count as
// one.
TEST(TextTest, CountsUserPerceivedCharacters)
{
    struct Case {
        std::string_view text;
        std::size_t count;
    };
    // The last two cases differ. E2 82 is a valid start cut short and reads as one replaced
    // character. ED A0 80 would encode a surrogate, so A0 cannot follow ED, and each of the three
    // bytes is replaced on its own, giving 3.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},                                    // e + combining acute
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1}, // family joined with ZWJ
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},   // two flags
        {"\U0001F44D\U0001F3FD", 1},                       // emoji with skin tone
        {"\r\n", 1},
        {"\u1100\u1161\u11A8", 1}, // conjoining Hangul jamo
        {"a\xff"
         "b",
         3},
        {"\xe2\x82", 1}, // a truncated sequence is one replaced character
        {"\xed\xa0\x80", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
}

// Takes whole clusters only. A count past the end returns the whole text, zero returns an empty
// string, and an ill-formed byte counts as one character, so the first 2 of "a", FF, "bc" are "a"
// and FF.
TEST(TextTest, PrefixNeverSplitsACharacter)
{
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    EXPECT_EQ(graphemePrefix("e\u0301tude", 1), "e\u0301");
    EXPECT_EQ(graphemePrefix(family + "x", 1), family);
    EXPECT_EQ(graphemePrefix("ab" + family + "cd", 3), "ab" + family);
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(graphemePrefix("abc", 0), "");
    EXPECT_EQ(graphemePrefix("a\xff"
                             "bc",
                             2),
              "a\xff");
}

// Each entry is the byte offset just past a character, so the last entry equals the text's size
// and an empty text has no entries. For æ, CR LF, 中 the ends are 2, 4 and 7: æ takes two bytes,
// CRLF is one two-byte character, and 中 takes three.
TEST(TextTest, CharacterEndsAreByteOffsets)
{
    using Ends = std::vector<std::size_t>;
    EXPECT_EQ(graphemeEnds(""), Ends{});
    EXPECT_EQ(graphemeEnds("ab"), (Ends{1, 2}));
    EXPECT_EQ(graphemeEnds("e\u0301x"), (Ends{3, 4}));
    EXPECT_EQ(graphemeEnds("\u00e6\r\n\u4e2d"), (Ends{2, 4, 7}));
    EXPECT_EQ(graphemeEnds("a\xff"), (Ends{1, 2}));
}

// ICU's character boundaries and upper case, called directly: the referee of the ASCII paths,
// which answer without ICU.
std::vector<std::size_t> icuGraphemeEnds(std::string_view utf8)
{
    // The root locale keeps the referee independent of the default locale. Reading the UTF-8
    // through a UText makes the returned boundaries byte offsets, the same unit as graphemeEnds.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    iterator->setText(text, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::vector<std::size_t> ends;
    // first() sits at offset 0, which is not an end. Each next() then gives the following boundary
    // until DONE, so the list holds ends only, as graphemeEnds does.
    iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        ends.push_back(static_cast<std::size_t>(end));
    // The UText was opened with a null first argument, so ICU allocated it and utext_close
    // releases it.
    utext_close(text);
    return ends;
}

std::string icuUpper(std::string_view utf8)
{
    // Converts to ICU's UTF-16 string, maps with the root locale so that no language-specific rule
    // applies, then converts back to UTF-8.
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string upper;
    text.toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    return upper;
}

// Every ASCII code point, control characters included, must upper-case and split into characters
// exactly as ICU does.
TEST(TextTest, AsciiCharactersAndUpperCaseAgreeWithICU)
{
    std::string everyAscii;
    for (int c = 0; c < 0x80; ++c)
        everyAscii += static_cast<char>(c);
    EXPECT_EQ(toUpper(everyAscii), icuUpper(everyAscii));
    EXPECT_EQ(graphemeEnds(everyAscii), icuGraphemeEnds(everyAscii));

    // Random ASCII with CR, LF and other control characters, where the break rules differ.
    const std::vector<std::string> pieces = {"a", "Z", " ", "\r", "\n", "\t", "\x01", "\x7f", "~", "\r\n"};
    // Seed 5 rebuilds the same 5000 texts of up to ten pieces on every run. Because "\r" and "\n"
    // are also separate pieces, a CR can meet an LF across a piece boundary, where the two must
    // join into one character.
    std::mt19937 random(5);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 10)(random);
        for (std::size_t i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        const std::vector<std::size_t> ends = icuGraphemeEnds(text);
        ASSERT_EQ(graphemeEnds(text), ends) << testing::PrintToString(text);
        ASSERT_EQ(graphemeCount(text), ends.size()) << testing::PrintToString(text);
        // taken runs one past the character count, and whole clamps it back to the count. The
        // expected prefix ends at the last whole character's end offset, or at 0 when none is
        // taken. For ends {1, 3} and taken 3, whole is 2 and the prefix is the first 3 bytes.
        for (std::size_t taken = 0; taken <= ends.size() + 1; ++taken) {
            const std::size_t whole = std::min(taken, ends.size());
            const std::size_t end = whole == 0 ? 0 : ends[whole - 1];
            ASSERT_EQ(graphemePrefix(text, taken), text.substr(0, end)) << testing::PrintToString(text);
        }
    }
    // Text beyond ASCII still takes the full rules.
    EXPECT_EQ(toUpper("stra\u00dfe"), "STRASSE");
    EXPECT_EQ(toUpper("i\u0307"), "I\u0307");
}

TEST(TextTest, LowerCaseIsTheSameInEveryLocale)
{
    EXPECT_EQ(toLower("Name AGE"), "name age");
    EXPECT_EQ(toLower("\u00c6RE \u00d8L"), "\u00e6re \u00f8l");
    EXPECT_EQ(toLower("I\u0130"), "ii\u0307");                      // no Turkish dotless rule
    EXPECT_EQ(toLower("\u03a3\u039f\u03a3"), "\u03c3\u03bf\u03c2"); // final sigma in context
}

// Four threads each count a text of 10, 20, 30 or 40 x's followed by e and a combining mark, so
// the expected count is that length plus one. The atomic wrong gathers mismatches from every
// thread.
TEST(TextTest, GraphemeFunctionsWorkOnSeveralThreads)
{
    // Each thread keeps its own break iterator; sharing one would corrupt the counts.
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            const std::string text = std::string(static_cast<std::size_t>(t + 1) * 10, 'x') + "e\u0301";
            for (int i = 0; i < 500; ++i) {
                if (graphemeCount(text) != static_cast<std::size_t>(t + 1) * 10 + 1)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

// isSpace holds horizontal spaces, including tab, no-break and ideographic space. isSpaceOrNewline
// adds line breaks: LF, VT, FF, CR, NEL and the line and paragraph separators. Zero-width space,
// the byte order mark, U+180E, 0x1C and the out-of-range 0x110000 are in neither class.
TEST(TextTest, ClassifiesSpacesAndNewlines)
{
    struct Case {
        char32_t c;
        bool space;
        bool spaceOrNewline;
    };
    const Case cases[] = {
        {U' ', true, true},     {U'\t', true, true},    {0x00A0, true, true},   {0x1680, true, true},
        {0x2003, true, true},   {0x202F, true, true},   {0x3000, true, true},   {U'\n', false, true},
        {U'\v', false, true},   {U'\f', false, true},   {U'\r', false, true},   {0x0085, false, true},
        {0x2028, false, true},  {0x2029, false, true},  {U'a', false, false},   {0x200B, false, false},
        {0xFEFF, false, false}, {0x180E, false, false}, {0x001C, false, false}, {0x110000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSpace(c.c), c.space) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(isSpaceOrNewline(c.c), c.spaceOrNewline) << std::hex << static_cast<unsigned>(c.c);
    }
}

// trimSpaces strips only the horizontal class, so it stops at a line break at either end;
// trimSpacesAndNewlines strips both classes. A zero-width space is in neither class and stays, and
// an ill-formed byte stops trimming like any other character.
TEST(TextTest, TrimsEachClassFromBothEnds)
{
    struct Case {
        std::string_view text;
        std::string_view spacesTrimmed;
        std::string_view allTrimmed;
    };
    const Case cases[] = {
        {"", "", ""},
        {"abc", "abc", "abc"},
        {" \t a b \u3000", "a b", "a b"},
        {"\n a \n", "\n a \n", "a"},
        {"\u00A0\r\n\u2028 x y\u0085\u2003", "\r\n\u2028 x y\u0085", "x y"},
        {" \t\u00A0 ", "", ""},
        {"\n\u2029\r", "\n\u2029\r", ""},
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
        {" \xff ", "\xff", "\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimSpaces(c.text), c.spacesTrimmed) << c.text;
        EXPECT_EQ(trimSpacesAndNewlines(c.text), c.allTrimmed) << c.text;
    }

    const std::string_view text = "  word  ";
    EXPECT_EQ(trimSpaces(text).data(), text.data() + 2); // a view into the input, not a copy
}

// The literal reading of trimming, as the referee of the one that walks in from the ends: every
// scalar read forwards, each ill-formed sequence as one U+FFFD, which no class holds.
std::string_view trimByForwardWalk(std::string_view utf8, const std::function<bool(char32_t)>& inClass)
{
    // begin starts past the end and end starts at 0. A text with no character outside the class
    // therefore leaves begin no smaller than end and gives an empty view.
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < utf8.size();) {
        const std::size_t start = offset;
        // decodeUTF8 moves offset past one scalar or one ill-formed sequence. The first character
        // outside the class fixes begin, and every later one moves end past itself. For " a b ",
        // begin is 1 and end is 4, giving "a b".
        if (!inClass(decodeUTF8(utf8, offset))) {
            begin = std::min(begin, start);
            end = offset;
        }
    }
    return begin < end ? utf8.substr(begin, end - begin) : std::string_view();
}

// The ill-formed samples check that trimming from the end groups stray and truncated bytes the
// same way a forward reading does, across all three trims.
TEST(TextTest, TrimmingFromTheEndsAgreesWithAForwardWalk)
{
    // The line-break class is exactly what isSpaceOrNewline adds to isSpace.
    const auto isLineBreak = [](char32_t c) { return isSpaceOrNewline(c) && !isSpace(c); };
    const auto expectAgreement = [&](const std::string& text) {
        ASSERT_EQ(trimSpaces(text), trimByForwardWalk(text, isSpace)) << testing::PrintToString(text);
        ASSERT_EQ(trimSpacesAndNewlines(text), trimByForwardWalk(text, isSpaceOrNewline))
            << testing::PrintToString(text);
        ASSERT_EQ(trimLineBreaks(text), trimByForwardWalk(text, isLineBreak)) << testing::PrintToString(text);
    };
    for (const std::string sample : {
             "\n\r\n lines \v\f",
             "\u0085next line\u2028line\u2029",
             "\U0001F600 emoji \U0001F600",
             "e\u0301 combining mark\u0301 ",
             "\xC3 ill-formed lead",
             "ill-formed tail \xE2\x80",
             "stray continuation\x80 ",
             " \xF0\x9F\x98",
         })
        expectAgreement(sample);
    // Random texts of spaces, line breaks, a letter and pieces of ill-formed UTF-8.
    const std::vector<std::string> pieces = {" ",      "\t", "\n",   "\u3000",   "\u00A0", "\u2028",
                                             "\u0085", "a",  "\xFF", "\xE3\x80", "\x80",   "\xC2"};
    // Seed 3. Pieces can combine across their boundaries: E3 80 followed by the piece 80 forms
    // U+3000, an ideographic space, while E3 80 before anything else stays one ill-formed
    // sequence.
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 8)(random);
        for (std::size_t i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        expectAgreement(text);
    }
}

// Only line breaks are removed: the leading spaces, and the tab before the final line breaks,
// stay. No-break spaces are untouched.
TEST(TextTest, TrimsOnlyLineBreaksWhenAskedTo)
{
    EXPECT_EQ(trimLineBreaks("\n\r\v\f\u0085\u2028\u2029  code\t\n\u2029"), "  code\t");
    EXPECT_EQ(trimLineBreaks("\u00A0x\u00A0"), "\u00A0x\u00A0");
    EXPECT_EQ(trimLineBreaks("\n\n"), "");
}

// Only A to Z are mapped. '@' and '[' sit just before A and just after Z and are left as they are,
// and the bytes of non-ASCII letters such as Å stay unchanged.
TEST(TextTest, FoldsAsciiLettersOnly)
{
    EXPECT_EQ(asciiLowercased("Content-Type: TEXT/HTML; Charset=ÅÄÖ"),
              "content-type: text/html; charset=ÅÄÖ");
    EXPECT_TRUE(equalsIgnoringAsciiCase("HyperLink", "HYPERLINK"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("HYPERLINK ", "HYPERLINK"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("Å", "å")); // bytes beyond ASCII compare as they are
    EXPECT_TRUE(startsWithIgnoringAsciiCase("JavaScript:void(0)", "javascript:"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("java", "javascript:"));
    EXPECT_EQ(asciiLower('@'), '@');
    EXPECT_EQ(asciiLower('['), '[');
}

// A character from either class anywhere counts, even one after an ill-formed byte; a zero-width
// space does not.
TEST(TextTest, FindsSpacesAndNewlinesAnywhere)
{
    EXPECT_FALSE(containsSpaceOrNewline(""));
    EXPECT_FALSE(containsSpaceOrNewline("word"));
    EXPECT_FALSE(containsSpaceOrNewline("a\u200Bb"));
    EXPECT_TRUE(containsSpaceOrNewline("a b"));
    EXPECT_TRUE(containsSpaceOrNewline("a\u00A0b"));
    EXPECT_TRUE(containsSpaceOrNewline("ab\u2029"));
    EXPECT_TRUE(containsSpaceOrNewline("\xff\n"));
}

// Collapsing by hand against the ICU pattern it stands for, on generated text with every kind of
// space and line break, characters that are not white space, and ill-formed bytes.
TEST(TextTest, CollapsingSpacesAgreesWithTheICUPattern)
{
    const Regex whiteSpaceRuns("\\s+");
    const std::vector<std::string> pieces = {
        " ",      "\t",     "\n",     "\r\n",   "\v",     "\f", "\u0085", "\u00A0", "\u1680",   "\u2007",
        "\u2028", "\u202F", "\u3000", "\u200B", "\u180E", "x",  "\u00e9", "\xFF",   "\xE3\x80", "\x80",
    };
    // Seed 7 and up to eight pieces, so CRLF and neighbouring space pieces form runs of several
    // characters.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 8)(random);
        for (std::size_t i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        // The regex turns each whole run of matches into one space; for "x \t\n x" the expected
        // result is "x x". value() unwraps the replaceAll result, which this test expects to be
        // present.
        ASSERT_EQ(collapseSpacesAndNewlines(text), whiteSpaceRuns.replaceAll(text, " ").value())
            << testing::PrintToString(text);
    }
}

// Each case gives the scalar read from the front and how far offset moves. An overlong form, a
// surrogate, a value above 10FFFF or a stray byte consumes only its first byte. A sequence cut
// short consumes the bytes that fit a valid start: two for E2 82 before 'A', and three for F0 9F
// 98 at the end.
TEST(TextTest, DecodesWellFormedAndReplacesIllFormedSequences)
{
    struct Case {
        std::string_view bytes;
        char32_t scalar;
        std::size_t length;
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {"\u00E9", 0xE9, 2},
        {"\u20AC", 0x20AC, 3},
        {"\U0001F600", 0x1F600, 4},
        {"\U0010FFFF", 0x10FFFF, 4},
        {"\uFFFD", 0xFFFD, 3},
        {"\x80", 0xFFFD, 1},             // lone continuation byte
        {"\xff", 0xFFFD, 1},             // never a lead byte
        {"\xc0\xaf", 0xFFFD, 1},         // overlong '/'
        {"\xe0\x80\xaf", 0xFFFD, 1},     // overlong '/'
        {"\xed\xa0\x80", 0xFFFD, 1},     // surrogate U+D800
        {"\xf4\x90\x80\x80", 0xFFFD, 1}, // U+110000
        {"\xe2\x82"
         "A",
         0xFFFD, 2},                 // truncated, then a character
        {"\xf0\x9f\x98", 0xFFFD, 3}, // truncated at the end
    };
    for (const Case& c : cases) {
        std::size_t offset = 0;
        EXPECT_EQ(decodeUTF8(c.bytes, offset), c.scalar) << c.bytes;
        EXPECT_EQ(offset, c.length) << c.bytes;
        // Validity must be false whenever the replacement came from bad bytes. The genuinely
        // encoded U+FFFD is valid and is the one exception.
        EXPECT_EQ(isValidUTF8(c.bytes), c.scalar != 0xFFFD || c.bytes == "\uFFFD") << c.bytes;
    }
}

// Round-trips each boundary between UTF-8 lengths: 7F and 80 split one and two bytes, 7FF and 800
// two and three, FFFF and 10000 three and four. D7FF and E000 sit just outside the surrogate
// range. A surrogate, or a value past 10FFFF, is written as U+FFFD.
TEST(TextTest, EncodesScalarsAndRoundTrips)
{
    for (const char32_t scalar :
         {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string out;
        appendUTF8(out, scalar);
        std::size_t offset = 0;
        EXPECT_EQ(decodeUTF8(out, offset), scalar);
        EXPECT_EQ(offset, out.size());
    }
    std::string out;
    appendUTF8(out, 0xD800);
    appendUTF8(out, 0x110000);
    EXPECT_EQ(out, "\uFFFD\uFFFD");
}

// toValidUTF8 replaces the same spans decodeUTF8 consumes. A cut-short sequence becomes one
// U+FFFD, while ED A0 80 and C0 AF give one per byte, because each decoding step there takes a
// single byte.
TEST(TextTest, MakesTextValid)
{
    struct Case {
        std::string_view bytes;
        std::string_view valid;
    };
    const Case cases[] = {
        {"", ""},
        {"plain \u00E9\U0001F600", "plain \u00E9\U0001F600"},
        {"a\xff"
         "b",
         "a\uFFFDb"},
        {"\xe2\x82"
         "x",
         "\uFFFDx"},
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},
        {"end\xf0\x9f\x98", "end\uFFFD"},
    };
    for (const Case& c : cases) {
        const std::string valid = toValidUTF8(c.bytes);
        EXPECT_EQ(valid, c.valid) << c.bytes;
        EXPECT_TRUE(isValidUTF8(valid));
        // The same number of characters as ICU reads from the raw bytes.
        EXPECT_EQ(graphemeCount(valid), graphemeCount(c.bytes)) << c.bytes;
    }
}

// Uses full case folding: ß matches ss, the fi ligature matches FI, the Kelvin sign matches k, and
// final and ordinary sigma match. Accents must still agree. An empty needle is found in any text,
// including an empty one, and an ill-formed byte in the haystack does not prevent a match after
// it.
TEST(TextTest, ContainsIgnoringCase)
{
    struct Case {
        std::string_view haystack;
        std::string_view needle;
        bool found;
    };
    const Case cases[] = {
        {"Hello World", "WORLD", true},
        {"Hello World", "o w", true},
        {"Hello World", "worlds", false},
        {"abc", "", true},
        {"", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {"Stra\u00DFe", "STRASSE", true}, // full folding: ß is "ss"
        {"STRASSE", "stra\u00DFe", true},
        {"\u212A is Kelvin", "k is", true},                             // an ASCII needle in non-ASCII text
        {"\uFB01le", "FILE", true},                                     // the "fi" ligature
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2", true}, // final sigma
        {"\u00C9cole", "\u00E9COLE", true},
        {"\u00C9cole", "ecole", false}, // case, not accents
        {"\xff"
         "ABC",
         "abc", true},
        {"abc", "\xff", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsCaseInsensitive(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
}

} // namespace
} // namespace brimla::text
