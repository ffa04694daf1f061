#include "selection/SelectionPromptRules.h"

#include "base/Regex.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace brimla {
namespace {

using Rules = SelectionPromptRules;

// Every short string over the characters that matter, then longer random ones over the same.
std::vector<std::string> generatedTexts(const std::vector<std::string>& alphabet,
                                        std::size_t exhaustiveLength, std::size_t randomCount,
                                        std::size_t randomLength)
{
    std::vector<std::string> texts{""};
    for (std::size_t length = 1, begin = 0; length <= exhaustiveLength; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const std::string& piece : alphabet)
                texts.push_back(texts[i] + piece);
        }
        begin = end;
    }
    std::mt19937 random(17);
    for (std::size_t i = 0; i < randomCount; ++i) {
        std::string text;
        const std::size_t length = random() % (randomLength + 1);
        for (std::size_t k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    return texts;
}

// The rules as written with ICU, line by line: the referee of the hand-matched rules.
bool looksLikeMarkdownByICU(const std::string& answer)
{
    static const Regex block(Rules::blockPattern);
    static const Regex inlineMarks(Rules::inlinePattern);
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = answer.find('\n', begin);
        const std::string line =
            answer.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (block.search(text::trimSpaces(line)).value())
            return true;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return inlineMarks.search(answer).value();
}

template <typename Matcher>
void expectAgreement(std::string_view pattern, const std::vector<std::string>& texts, Matcher byHand)
{
    const Regex reference(pattern);
    int disagreements = 0;
    for (const std::string& text : texts) {
        if (byHand(text) != reference.search(text).value() && ++disagreements <= 5)
            ADD_FAILURE() << pattern << " disagrees on \"" << text << "\"";
    }
    EXPECT_EQ(disagreements, 0) << pattern;
}

// What the patterns match, asked of the pattern and of its matcher: a pattern that drifted would
// take its matcher along and still agree with it.
TEST(SelectionPromptRulesTest, WhatThePatternsMatch)
{
    const struct {
        std::string_view pattern;
        bool (*matcher)(std::string_view);
        std::vector<std::pair<std::string, bool>> texts;
    } cases[] = {
        {Rules::blockPattern,
         Rules::matchesBlockPattern,
         {{"# Title", true}, {"######\tSix", true},  {"####### Seven", false},
          {"#tag", false},   {"- item", true},       {"* item", true},
          {"+ item", true},  {"-item", false},       {"12. item", true},
          {"3) item", true}, {"12.item", false},     {"> quote", true},
          {">quote", false}, {"| a |", true},        {"||", true},
          {"|", false},      {"---", true},          {"-----  ", true},
          {"--", false},     {"--- x", false},       {"```js", true},
          {"``", false},     {" # indented", false}, {"text - item", false}}},
        {Rules::inlinePattern,
         Rules::matchesInlinePattern,
         {{"a **bold** b", true},
          {"****", false},
          {"**a*b**", false},
          {"use `ls` here", true},
          {"``", false},
          {"[docs](https://x.example)", true},
          {"[docs] (https://x.example)", false},
          {"[](x)", false},
          {"[a]()", false}}},
    };
    for (const auto& c : cases) {
        const Regex regex(c.pattern);
        for (const auto& [text, matches] : c.texts) {
            EXPECT_EQ(regex.search(text).value(), matches) << c.pattern << " on \"" << text << "\"";
            EXPECT_EQ(c.matcher(text), matches) << c.pattern << " on \"" << text << "\"";
        }
    }
}

// White space of several kinds (line terminators among them, a no-break space), digits of two
// scripts, every character the patterns name, a letter, an accent and a byte that is no UTF-8.
const std::vector<std::string> lineAlphabet{"#",  "-",  "*",      "+",      ">",      "|",  "`",
                                            ".",  ")",  "1",      "\u0663", " ",      "\t", "\n",
                                            "\r", "\v", "\u0085", "\u2028", "\u00a0", "a",  "\xff"};
const std::vector<std::string> inlineAlphabet{"*", "`", "[", "]", "(", ")", "a", "\n", "\u00e9", "\xff"};

TEST(SelectionPromptRulesTest, TheHandMatchersAgreeWithThePatterns)
{
    // Runs long enough to cross the pattern's counts (six hashes, three hyphens) in few pieces.
    std::vector<std::string> lineAlphabetWithRuns = lineAlphabet;
    lineAlphabetWithRuns.insert(lineAlphabetWithRuns.end(), {"###", "---", "``", "12"});
    expectAgreement(Rules::blockPattern, generatedTexts(lineAlphabet, 4, 0, 0),
                    [](const std::string& line) { return Rules::matchesBlockPattern(line); });
    expectAgreement(Rules::blockPattern, generatedTexts(lineAlphabetWithRuns, 3, 60'000, 10),
                    [](const std::string& line) { return Rules::matchesBlockPattern(line); });
    expectAgreement(Rules::inlinePattern, generatedTexts(inlineAlphabet, 5, 40'000, 18),
                    [](const std::string& text) { return Rules::matchesInlinePattern(text); });
}

TEST(SelectionPromptRulesTest, LooksLikeMarkdownAgreesWithTheRulesWrittenInICU)
{
    std::vector<std::string> alphabet = lineAlphabet;
    alphabet.insert(alphabet.end(), {"[", "]", "(", "---", "**", "```", "12. ", "\u00a0- "});
    int disagreements = 0;
    for (const std::string& answer : generatedTexts(alphabet, 3, 60'000, 16)) {
        if (Rules::looksLikeMarkdown(answer) != looksLikeMarkdownByICU(answer) && ++disagreements <= 5)
            ADD_FAILURE() << "looksLikeMarkdown disagrees on \"" << answer << "\"";
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(SelectionPromptRulesTest, WhatLooksLikeMarkdown)
{
    struct Case {
        const char* answer;
        bool formatted;
    };
    const Case cases[] = {
        {"1. Apples\n2. Pears", true},        // two numbered lines
        {"It is sunny. It is warm.", false},  // plain sentences
        {"It is sunny.\nIt is warm.", false}, //
        {"Fruit:\n   - apples", true},        // indented bullet: spaces are trimmed first
        {"Fruit:\n\t\u00a0* apples", true},   // a tab and a no-break space too
        {"-apples and pears", false},         // a hyphen straight before a word
        {"Say it **loud** now", true},        // bold anywhere
        {"2 * 3 is 6", false},                // a lone asterisk
        {"**", false},                        //
        {"# Title", true},                    //
        {"###### Six", true},                 //
        {"####### Seven", false},             //
        {"#hashtag", false},                  //
        {"> quoted", true},                   //
        {"| a | b |", true},                  //
        {"|", false},                         //
        {"Intro\n---", true},                 // a rule
        {"Intro\r\n---\r\n", true},           // ... before a carriage return
        {"--", false},                        //
        {"--- no", false},                    //
        {"```\ncode", true},                  //
        {"use `ls -l` here", true},           // inline code
        {"``", false},                        //
        {"see [the docs](https://x.example)", true},
        {"[a]()", false},                     //
        {"[](x)", false},                     //
        {"3) third", true},                   //
        {"3)third", false},                   //
        {"\u0661. \u0623\u0648\u0644", true}, // a digit of another script
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::looksLikeMarkdown(c.answer), c.formatted) << c.answer;
        EXPECT_EQ(looksLikeMarkdownByICU(c.answer), c.formatted) << c.answer;
    }
}

TEST(SelectionPromptRulesTest, WhatAsksForSource)
{
    struct Case {
        const char* instruction;
        bool source;
    };
    const Case cases[] = {
        {"markdown\n- apples\n- pears", true},
        {"Make this a MarkDown table", true},
        {"as JSON please", true},
        {"CSV of the rows", true},
        {"wrap it in html", true},
        {"to yaml", true},
        {"as XML", true},
        {"an SQL query for it", true},
        {"base64-encode this", true}, // "code" inside a word
        {"a regex for dates", true},
        {"List three fruits", false},
        {"Translate into German", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::asksForSource(c.instruction), c.source) << c.instruction;
}

// Answers on which ICU's backtracking grows with the square of their length are answered in one
// pass, and right (bench/SelectionRulesBench.cpp shows the time).
TEST(SelectionPromptRulesTest, HostileAnswersAreAnsweredExactly)
{
    const auto repeat = [](std::string_view piece, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    EXPECT_FALSE(Rules::looksLikeMarkdown(repeat("[", 200'000)));
    EXPECT_FALSE(Rules::looksLikeMarkdown(repeat("[a](", 50'000)));
    EXPECT_TRUE(Rules::looksLikeMarkdown(repeat("[a](", 50'000) + ")"));
    EXPECT_FALSE(Rules::looksLikeMarkdown("**" + repeat("a*", 100'000)));
    EXPECT_FALSE(Rules::looksLikeMarkdown("|" + repeat("a", 200'000)));
    EXPECT_TRUE(Rules::looksLikeMarkdown(repeat("x", 200'000) + "\n|" + repeat("a", 200'000) + "|"));
}

} // namespace
} // namespace brimla
