// The one option reader every brimla command uses.

#include "cli/OptionParser.h"

#include <gtest/gtest.h>

namespace brimla::cli {
namespace {

// The bool marks an option that takes a value: --limit needs one, while --json and -h must appear
// bare.
constexpr OptionSpec accepted[] = {{"--limit", true}, {"--json"}, {"-h"}};

TEST(OptionParser, ReadsEveryFormTheSameWay)
{
    using Options = std::vector<std::pair<std::string, std::string>>;
    // Each case gives the words, the (name, value) pairs expected in the order read, with an empty
    // value for a bare option, and the words left over as arguments.
    const struct {
        std::vector<std::string> words;
        Options options;
        std::vector<std::string> arguments;
    } cases[] = {
        {{"--limit", "5"}, {{"--limit", "5"}}, {}},
        {{"--limit=5"}, {{"--limit", "5"}}, {}},
        {{"--limit=a=b"}, {{"--limit", "a=b"}}, {}},
        {{"--limit=--json"}, {{"--limit", "--json"}}, {}},
        {{"--limit", "-"}, {{"--limit", "-"}}, {}},
        {{"a", "--json", "b"}, {{"--json", ""}}, {"a", "b"}},
        {{"-h"}, {{"-h", ""}}, {}},
        {{"--limit", "1", "--limit", "2"}, {{"--limit", "1"}, {"--limit", "2"}}, {}},
        // Words that are no options: standard input, negative numbers, anything after "--".
        {{"-", "-5", "-0.5"}, {}, {"-", "-5", "-0.5"}},
        {{"--json", "--", "--limit", "--", "-x"}, {{"--json", ""}}, {"--limit", "--", "-x"}},
    };
    // SCOPED_TRACE prints the case's words beside any failure, so a failing row can be told apart
    // from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const ParsedOptions parsed = parseOptions("history list", accepted, c.words);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options, c.options);
        EXPECT_EQ(parsed.arguments, c.arguments);
    }
    // Both forms of a repeated option are kept in options, but value() returns the last one read,
    // "2" here; an option never given yields nullopt rather than an empty string.
    const ParsedOptions repeated = parseOptions("history list", accepted, {"--limit", "1", "--limit=2"});
    EXPECT_EQ(repeated.value("--limit"), "2");
    EXPECT_FALSE(repeated.has("--json"));
    EXPECT_EQ(repeated.value("--json"), std::nullopt);
}

TEST(OptionParser, MisuseNamesTheOptionAndTheCommand)
{
    // Each error starts with the command name given to parseOptions, so the user sees which
    // command rejected the word.
    const struct {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"--fast"}, "history list: unknown option --fast"},
        {{"--fast=yes", "--json"}, "history list: unknown option --fast"},
        {{"-x"}, "history list: unknown option -x"},
        {{"--limit"}, "history list: --limit needs a value"},
        {{"--limit="}, "history list: --limit needs a value"},
        {{"--limit", "--json"}, "history list: --limit needs a value"},
        {{"--limit", "--"}, "history list: --limit needs a value"},
        {{"--json=yes"}, "history list: --json takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(parseOptions("history list", accepted, c.words).error, c.error);
    }
}

// The tool's own options are read before the command is known: the command's options, their values
// and "--" with all after it are left for the command to read.
TEST(OptionParser, KeepsUnknownOptionsAsWordsWhenAsked)
{
    constexpr OptionSpec tool[] = {{"--store", true}};
    // With keepAsWords, the unknown --limit, its "5" and --json stay in order among the arguments,
    // and "--" ends option reading but is kept, so the later --store is not taken.
    const ParsedOptions parsed = parseOptions(
        "", tool, {"history", "list", "--limit", "5", "--store=a.store", "--json", "--", "--store", "b"},
        UnknownOptions::keepAsWords);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.value("--store"), "a.store");
    EXPECT_EQ(parsed.arguments,
              (std::vector<std::string>{"history", "list", "--limit", "5", "--json", "--", "--store", "b"}));
    // A known option still needs its value in this mode, and the empty command name leaves the
    // error without a prefix.
    EXPECT_EQ(parseOptions("", tool, {"history", "--store"}, UnknownOptions::keepAsWords).error,
              "--store needs a value");
}

} // namespace
} // namespace brimla::cli
