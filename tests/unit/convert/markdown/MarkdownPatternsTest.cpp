// The converter's hand-written matchers against the ICU patterns they stand in for, on every
// string up to a length over the characters that matter (line terminators included, since "$"
// also matches before a final one), and its characters against ICU's character boundaries.

#include "convert/markdown/MarkdownPatterns.h"

#include "base/Regex.h"
#include "base/Text.h"
#include "convert/markdown/MarkdownCharacters.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brimla::markdown {
namespace {

// Calls `check` with every concatenation of up to `maxLength` symbols.
void forEachString(const std::vector<std::string>& symbols, std::size_t maxLength,
                   const std::function<void(const std::string&)>& check)
{
    // digits is a counter in base symbols.size(), lowest digit first. It starts empty, so the
    // empty string is checked first. symbols must not be empty, since the first pushed digit
    // indexes symbols[0].
    std::vector<std::size_t> digits;
    // The loop ends once a carry grows the counter past maxLength. With n symbols it visits 1 + n
    // + … + n^maxLength strings; with 5 symbols and length 5 that is 3906.
    while (digits.size() <= maxLength) {
        std::string text;
        for (std::size_t digit : digits)
            text += symbols[digit];
        check(text);
        std::size_t position = 0;
        // Increment with carry: each digit that wraps to 0 carries into the next. With symbols {a,
        // b}, "b" is {1}; the carry makes it {0} with position 1.
        while (position < digits.size() && ++digits[position] == symbols.size())
            digits[position++] = 0;
        // A carry out of the top digit adds a new one, so {0} becomes {0, 0}, the string "aa".
        if (position == digits.size())
            digits.push_back(0);
    }
}

// Escapes each byte below 0x20 or from 0x7F up as \xNN, so a multi-byte character prints as
// several escapes and failure messages stay readable.
std::string visible(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void expectSameMatch(std::string_view pattern, const std::function<bool(std::string_view)>& matcher,
                     const std::vector<std::string>& symbols, std::size_t maxLength)
{
    const Regex regex(pattern);
    // At most five differing strings are reported per call; after that, the matcher is no longer
    // called, because of the short-circuit.
    int failures = 0;
    forEachString(symbols, maxLength, [&](const std::string& text) {
        if (failures < 5 && matcher(text) != regex.search(text).value()) {
            ADD_FAILURE() << pattern << " on \"" << visible(text) << "\": ICU says "
                          << regex.search(text).value();
            ++failures;
        }
    });
}

void expectSameLength(std::string_view pattern,
                      const std::function<std::optional<std::size_t>(std::string_view)>& matcher,
                      const std::vector<std::string>& symbols, std::size_t maxLength)
{
    // A missing length and no regex match both map to the same sentinel, so one comparison covers
    // match against no match and the end offset.
    constexpr std::size_t noMatch = static_cast<std::size_t>(-1);
    const Regex regex(pattern);
    int failures = 0;
    forEachString(symbols, maxLength, [&](const std::string& text) {
        const auto match = regex.firstMatch(text).value();
        // Only the end offset of the first match is compared, not its start.
        if (failures < 5 && matcher(text).value_or(noMatch) != (match ? match->end() : noMatch)) {
            ADD_FAILURE() << pattern << " on \"" << visible(text) << "\"";
            ++failures;
        }
    });
}

const std::vector<std::string> lineTerminators = {"\n", "\r", "\v", "\f"};

// Takes symbols by value and returns the copy with more appended.
std::vector<std::string> with(std::vector<std::string> symbols, const std::vector<std::string>& more)
{
    symbols.insert(symbols.end(), more.begin(), more.end());
    return symbols;
}

TEST(MarkdownPatternsTest, HorizontalRule)
{
    // Nine symbols up to length 5 give 1 + 9 + 81 + 729 + 6561 + 59049 = 66430 strings.
    expectSameMatch(horizontalRulePattern, matchesHorizontalRule,
                    with({"-", "*", "_", " ", "a"}, lineTerminators), 5);
    // A second alphabet mixes the rule characters with multi-byte separators and a two-byte
    // letter.
    expectSameMatch(horizontalRulePattern, matchesHorizontalRule, {"-", "_", "\u2028", "\u0085", "\u00E9"},
                    5);
}

TEST(MarkdownPatternsTest, TableSeparator)
{
    expectSameMatch(tableSeparatorPattern, matchesTableSeparator,
                    with({"|", "-", ":", " ", "\t", "a", "\x1C"}, lineTerminators), 5);
    expectSameMatch(tableSeparatorPattern, matchesTableSeparator, {"|", "-", "\u00A0", "\u2028", "\u00E9"},
                    5);
}

TEST(MarkdownPatternsTest, ListMarkers)
{
    expectSameLength(bulletMarkerPattern, bulletMarkerLength, {"-", "*", "+", " ", "\t", "a", "1", "\u00E9"},
                     3);
    // "\u0663" is ARABIC-INDIC DIGIT THREE: a decimal digit for \d.
    expectSameLength(numberMarkerPattern, numberMarkerLength,
                     {"1", "0", ".", ")", " ", "\t", "a", "\u0663", "\u00E9"}, 5);
}

TEST(MarkdownPatternsTest, AutolinkScheme)
{
    expectSameMatch(autolinkSchemePattern, matchesAutolinkScheme,
                    {"a", "Z", "0", "+", ".", "-", ":", "@", "/", "\u00E9"}, 5);
}

TEST(MarkdownPatternsTest, AutolinkEmail)
{
    expectSameMatch(autolinkEmailPattern, matchesAutolinkEmail, with({"a", "@", ".", " "}, lineTerminators),
                    6);
    expectSameMatch(autolinkEmailPattern, matchesAutolinkEmail, {"a", "@", ".", "\u00E9", "\u00A0", "\u2028"},
                    6);
}

TEST(MarkdownPatternsTest, ClosingHeadingHashes)
{
    const Regex regex(closingHeadingHashesPattern);
    for (const auto& symbols :
         {with({"#", " ", "\t", "a"}, lineTerminators),
          std::vector<std::string>{"#", " ", "a", "\u00A0", "\u2028", "\u0085", "\u00E9"}}) {
        int failures = 0;
        forEachString(symbols, 5, [&](const std::string& text) {
            // The matcher's output must equal the text with every regex match deleted, for both
            // alphabets, with up to five failures reported for each.
            if (failures < 5 && withoutClosingHashes(text) != regex.replaceAll(text, "").value()) {
                ADD_FAILURE() << "\"" << visible(text) << "\" gives \"" << visible(withoutClosingHashes(text))
                              << "\"";
                ++failures;
            }
        });
    }
}

// What the patterns match in the dialect, asked of the pattern and of its matcher: a pattern that
// drifted would take its matcher along and still agree with it.
TEST(MarkdownPatternsTest, WhatThePatternsMatch)
{
    const struct {
        std::string_view pattern;
        bool (*matcher)(std::string_view);
        std::vector<std::pair<std::string, bool>> texts;
    } cases[] = {
        {horizontalRulePattern,
         matchesHorizontalRule,
         {{"---", true},
          {"*****", true},
          {"___", true},
          {"--", false},
          {"-*-", false},
          {"- - -", false},
          {"--- ", false}}},
        {tableSeparatorPattern,
         matchesTableSeparator,
         {{"|---|:-:|", true},
          {"| --- | ---: |", true},
          {"||", false},
          {"|-x-|", false},
          {"---|---", false}}},
        {autolinkSchemePattern,
         matchesAutolinkScheme,
         {{"https://example.org", true},
          {"a+b.c-d:x", true},
          {"1http:", false},
          {"ht tp:", false},
          {"http", false}}},
        {autolinkEmailPattern,
         matchesAutolinkEmail,
         {{"ada@example.org", true},
          {"a@b", false},
          {"a@@b.c", false},
          {"a b@c.d", false},
          {"ada@example.org.", true}}},
    };
    // Each text is asked of the regex and of the matcher against a fixed answer; for example, "---
    // " with a trailing space is no rule for either.
    for (const auto& c : cases) {
        const Regex regex(c.pattern);
        for (const auto& [text, matches] : c.texts) {
            EXPECT_EQ(regex.search(text).value(), matches) << c.pattern << " on \"" << text << "\"";
            EXPECT_EQ(c.matcher(text), matches) << c.pattern << " on \"" << text << "\"";
        }
    }

    const struct {
        std::string_view pattern;
        std::optional<std::size_t> (*length)(std::string_view);
        std::vector<std::pair<std::string, std::optional<std::size_t>>> texts;
    } markers[] = {
        {bulletMarkerPattern,
         bulletMarkerLength,
         {{"- item", 2}, {"*\titem", 2}, {"+ item", 2}, {"-item", std::nullopt}, {" - item", std::nullopt}}},
        {numberMarkerPattern,
         numberMarkerLength,
         {{"12. item", 4}, {"3) item", 3}, {"1.item", std::nullopt}, {"a. item", std::nullopt}}},
    };
    for (const auto& c : markers) {
        const Regex regex(c.pattern);
        for (const auto& [text, length] : c.texts) {
            const auto match = regex.firstMatch(text).value();
            // The length is the end of the match: "12. item" gives 4, for two digits, the dot and
            // one space.
            EXPECT_EQ(match ? std::optional<std::size_t>(match->end()) : std::nullopt, length)
                << c.pattern << " on \"" << text << "\"";
            EXPECT_EQ(c.length(text), length) << c.pattern << " on \"" << text << "\"";
        }
    }

    const Regex closing(closingHeadingHashesPattern);
    const std::pair<std::string, std::string> headings[] = {
        {"Title ##", "Title"},
        {"Title\t#", "Title"},
        {"Title#", "Title#"},
        {"C# and F #", "C# and F"},
        {"Title ## more", "Title ## more"},
    };
    // "C# and F #" loses only the final run of hashes that follows a space, and "Title#" is kept
    // whole because no space or tab comes before its hash.
    for (const auto& [text, kept] : headings) {
        EXPECT_EQ(closing.replaceAll(text, "").value(), kept) << text;
        EXPECT_EQ(withoutClosingHashes(text), kept) << text;
    }
}

// The matchers and the inline pass take \s (ICU) and "white space" to be the same class.
TEST(MarkdownPatternsTest, ICUWhiteSpaceIsTheSpacesAndNewlinesClass)
{
    // Checks every scalar up to U+FFFF; surrogates are skipped because they cannot be encoded in
    // UTF-8 on their own.
    const Regex whiteSpace(R"(^\s$)");
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string text;
        text::appendUTF8(text, c);
        // Stops at the first disagreement and reports the code point in hex.
        ASSERT_EQ(whiteSpace.search(text).value(), text::isSpaceOrNewline(c))
            << "U+" << std::hex << static_cast<int>(c);
    }
}

std::string randomText(std::mt19937& random, const std::vector<std::string>& pieces)
{
    std::string text;
    // Draws 0 to 8 pieces. The pieces include a lone 0xFF and an unfinished multi-byte sequence,
    // so ill-formed UTF-8 is also tested.
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 8)(random);
    for (std::size_t i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

// Texts with combining marks, emoji sequences, flags, Hangul jamo, a conjunct and a prepended mark
// take the ICU path; Latin letters and punctuation alone take the walk over scalars.
TEST(MarkdownCharactersTest, BoundariesAreICUCharacterBoundaries)
{
    const std::vector<std::string> pieces = {
        "a",      "*",      " ",          "\r",         "\n",     "\t",      "\u00E9",
        "\u0301", "\u200D", "\U0001F469", "\U0001F1F3", "\u1100", "\u1161",  "\u0915\u094D\u0937",
        "\u0600", "\u00A0", "\u2028",     "\u00AD",     "\xFF",   "\xE2\x80"};
    // The fixed seed makes every run see the same 20000 texts, so a failure repeats.
    std::mt19937 random(42);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(random, pieces);
        const std::vector<std::size_t> ends = text::graphemeEnds(text);
        const Characters chars(text);
        // Characters must have one entry per ICU character, with offset(i + 1) equal to that
        // character's end.
        ASSERT_EQ(chars.size(), ends.size()) << visible(text);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            ASSERT_EQ(chars.offset(i + 1), ends[i]) << visible(text);
            std::size_t offset = chars.offset(i);
            const char32_t first = text::decodeUTF8(text, offset);
            // decodeUTF8 moves offset past the first scalar. If that reaches the character's end,
            // at(i) is the scalar itself; otherwise compoundCharacter is or-ed in.
            ASSERT_EQ(chars.at(i), offset == ends[i] ? first : first | compoundCharacter) << visible(text);
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<unsigned char>(text[i]) >= 0x80)
                continue;
            // Only bytes below 0x80 are asked about. An offset begins a character when it is 0 or
            // when a previous character ends there, and ends is checked only where a character
            // begins.
            const bool begins = i == 0 || std::find(ends.begin(), ends.end(), i) != ends.end();
            const bool ends_ = std::find(ends.begin(), ends.end(), i + 1) != ends.end();
            ASSERT_EQ(beginsCharacter(text, i), begins) << visible(text) << " at " << i;
            if (begins) {
                ASSERT_EQ(endsCharacter(text, i), ends_) << visible(text) << " at " << i;
            }
        }
    }
}

} // namespace
} // namespace brimla::markdown
