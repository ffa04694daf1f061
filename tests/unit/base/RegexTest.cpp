#include "base/Regex.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brimla {
namespace {

TEST(RegexTest, SearchesAndMatchesWholeText)
{
    struct Case {
        const char* pattern;
        unsigned options;
        std::string_view text;
        bool found;
        bool whole;
    };
    const Case cases[] = {
        {"b+", Regex::none, "abbbc", true, false},
        {"b+", Regex::none, "bbb", true, true},
        {"b+", Regex::none, "ac", false, false},
        {"\\p{L}+", Regex::none, "\u00E9t\u00E9", true, true},
        {"\\s", Regex::none, "a\u3000b", true, false}, // Unicode-aware classes
        {"^\\d{3}$", Regex::none, "123", true, true},
        {"\u00E4bc", Regex::caseInsensitive, "X\u00C4BC", true, false},
        {"\u00E4bc", Regex::none, "X\u00C4BC", false, false},
        {"^b$", Regex::none, "a\nb\nc", false, false},
        {"^b$", Regex::anchorsMatchLines, "a\nb\nc", true, false},
        {"a.b", Regex::none, "a\nb", false, false},
        {"a.b", Regex::dotMatchesLineSeparators, "a\nb", true, true},
        {"^B.C$", Regex::caseInsensitive | Regex::anchorsMatchLines | Regex::dotMatchesLineSeparators,
         "a\nb\nc\nd", true, false},
        {"", Regex::none, "anything", true, false},
        {"", Regex::none, "", true, true},
    };
    for (const Case& c : cases) {
        const Regex regex(c.pattern, c.options);
        EXPECT_EQ(regex.search(c.text).value(), c.found) << c.pattern << " in " << c.text;
        EXPECT_EQ(regex.matchesWhole(c.text).value(), c.whole) << c.pattern << " in " << c.text;
    }
}

TEST(RegexTest, RejectsBadPatternsWithTheReason)
{
    try {
        Regex regex("(a");
        FAIL() << "compiled an unbalanced pattern";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("U_REGEX_MISMATCHED_PAREN"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(Regex("[a-"), std::invalid_argument);
    EXPECT_THROW(Regex("a{2,1}"), std::invalid_argument);
}

TEST(RegexTest, ReportsByteOffsetsAndGroups)
{
    // "h" 1 byte, "é" 2, "llo " 4: "wörld" starts at byte 7 and takes 6 bytes.
    const std::string text = "h\u00E9llo w\u00F6rld 42";
    const Regex regex("(w\\p{L}+)(?: (x))?");
    const std::optional<Regex::Match> match = regex.firstMatch(text).value();
    ASSERT_TRUE(match);
    EXPECT_EQ(match->begin(), 7u);
    EXPECT_EQ(match->end(), 13u);
    ASSERT_EQ(match->groups.size(), 3u);
    EXPECT_EQ(match->group(text, 0), "w\u00F6rld");
    EXPECT_EQ(match->group(text, 1), "w\u00F6rld");
    EXPECT_FALSE(match->groups[2].matched);
    EXPECT_EQ(match->group(text, 2), "");
    EXPECT_THROW(match->group(text, 3), std::out_of_range);
}

TEST(RegexTest, FirstMatchStartsAtTheGivenOffset)
{
    const std::string text = "\u00E91 \u00E922 \u00E9333";
    const Regex regex("\u00E9(\\d+)");
    const auto first = regex.firstMatch(text, 0).value();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->group(text, 1), "1");
    const auto second = regex.firstMatch(text, first->end()).value();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->begin(), 4u);
    EXPECT_EQ(second->group(text, 1), "22");
    EXPECT_FALSE(regex.firstMatch(text, 11).value()); // the last digits, past the last "é"
    EXPECT_FALSE(regex.firstMatch(text, text.size()).value());
    EXPECT_FALSE(regex.firstMatch(text, text.size() + 1).value());
}

TEST(RegexTest, FindsEveryMatch)
{
    const std::string text = "a1b22\u00E9333";
    const std::vector<Regex::Match> matches = Regex("\\d+").allMatches(text).value();
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].group(text, 0), "1");
    EXPECT_EQ(matches[1].group(text, 0), "22");
    EXPECT_EQ(matches[2].group(text, 0), "333");
    EXPECT_EQ(matches[2].begin(), 7u);

    // Empty matches advance instead of repeating: before "a", before "b" and at the end.
    EXPECT_EQ(Regex("x*").allMatches("ab").value().size(), 3u);
    EXPECT_TRUE(Regex("z").allMatches(text).value().empty());
}

TEST(RegexTest, ReplacesLiterally)
{
    struct Case {
        const char* pattern;
        std::string_view text;
        std::string_view replacement;
        std::string_view result;
    };
    const Case cases[] = {
        {"\\s+", "a \t\n b", " ", "a b"},
        {"\\s+", "a\u00A0\u2003b\u2028c", " ", "a b c"},
        {"\\s+", "  lead and trail  ", "", "leadandtrail"},
        {"(\\d+)", "x1y22", "$1", "x$1y$1"},
        {"\\d", "a1", "\\\\", "a\\\\"},
        {"\u00F6", "w\u00F6rld w\u00F6rd", "\u00F8", "w\u00F8rld w\u00F8rd"},
        {"q", "no match", "!", "no match"},
        {"", "ab", "-", "-a-b-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Regex(c.pattern).replaceAll(c.text, c.replacement).value(), c.result)
            << c.pattern << " in " << c.text;
}

// ICU keeps a backtracking frame per repetition of a group and gives up past its stack limit;
// every call says so instead of throwing.
TEST(RegexTest, ReportsWhenICUGivesUp)
{
    const Regex regex("(?:a|b)*c");
    const std::string text(4'000'000, 'a');
    const auto search = regex.search(text);
    ASSERT_FALSE(search.ok());
    EXPECT_NE(search.error().description.find("U_REGEX_STACK_OVERFLOW"), std::string::npos)
        << search.error().description;
    EXPECT_FALSE(regex.firstMatch(text).ok());
    EXPECT_FALSE(regex.allMatches(text).ok());
    EXPECT_FALSE(regex.replaceAll(text, "").ok());
    EXPECT_FALSE(regex.matchesWhole(text).ok());
}

TEST(RegexTest, OneRegexServesSeveralThreadsAtOnce)
{
    const Regex regex("(\\p{L}+)=(\\d+)");
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&regex, &wrong, t] {
            const std::string key(static_cast<std::size_t>(t + 1), static_cast<char>('a' + t));
            const std::string text = "x " + key + "=" + std::to_string(t * 111) + " " + key + "=7";
            for (int i = 0; i < 300; ++i) {
                const std::vector<Regex::Match> matches = regex.allMatches(text).value();
                if (matches.size() != 2 || matches[0].group(text, 1) != key ||
                    matches[0].group(text, 2) != std::to_string(t * 111) ||
                    matches[1].group(text, 2) != "7" || regex.replaceAll(text, "_").value() != "x _ _" ||
                    !regex.search(text).value())
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace brimla
