/*
 * Runs ICU regular expressions over UTF-8 text. The constructor compiles the pattern once. Each
 * query clones it into a Matcher bound to the text, so the compiled pattern is only read, and
 * group ranges come back as byte offsets. ICU failures return as Error values in a Result, while
 * an invalid pattern throws from the constructor.
 */
#include "base/Regex.h"

#include <stdexcept>
#include <unicode/uregex.h>
#include <unicode/utext.h>

namespace brimla {

namespace {

struct RegexCloser {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
using RegexPointer = std::unique_ptr<URegularExpression, RegexCloser>;
using TextPointer = std::unique_ptr<UText, TextCloser>;

// The message is the caller's context, a colon, and ICU's name for the status.
Error icuError(const char* what, UErrorCode status)
{
    return Error{std::string(what) + ": " + u_errorName(status)};
}

TextPointer openUTF8(std::string_view text, UErrorCode& status)
{
    // With a null first argument ICU allocates a new UText over the bytes in place, so `text` must
    // outlive the returned pointer.
    return TextPointer(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
}

// A matcher of its own for one call, so that concurrent calls never share matching state. It
// reads the UTF-8 in place, which makes every reported offset a byte offset into `text`.
class Matcher final {
public:
    // Each step runs only after the previous one succeeded; on an early return the partly built
    // Matcher closes whatever it had opened.
    static Result<Matcher> open(const URegularExpression* compiled, std::string_view text)
    {
        UErrorCode status = U_ZERO_ERROR;
        Matcher matcher;
        matcher.m_text = openUTF8(text, status);
        if (U_FAILURE(status))
            return icuError("cannot open text", status);
        matcher.m_regex.reset(uregex_clone(compiled, &status));
        if (U_FAILURE(status))
            return icuError("cannot clone a regular expression", status);
        uregex_setUText(matcher.m_regex.get(), matcher.m_text.get(), &status);
        if (U_FAILURE(status))
            return icuError("cannot set the text of a regular expression", status);
        return matcher;
    }

    URegularExpression* get() const { return m_regex.get(); }

    // Slot 0 is the whole match and slot n is group n. For "(a)|(b)" matching "b", groupCount is
    // 2: slot 2 gets matched set, while slot 1 keeps its constructed range because ICU reports -1
    // for it.
    Result<Regex::Match> currentMatch() const
    {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t groupCount = uregex_groupCount(m_regex.get(), &status);
        if (U_FAILURE(status))
            return icuError("cannot count groups", status);
        Regex::Match match;
        match.groups.resize(static_cast<std::size_t>(groupCount) + 1);
        for (int32_t group = 0; group <= groupCount; ++group) {
            const int64_t begin = uregex_start64(m_regex.get(), group, &status);
            // One status check covers both calls, since ICU functions do nothing when given a
            // status that already holds a failure.
            const int64_t end = uregex_end64(m_regex.get(), group, &status);
            if (U_FAILURE(status))
                return icuError("cannot read a match", status);
            Regex::Match::Range& range = match.groups[static_cast<std::size_t>(group)];
            if (begin >= 0) { // -1 for a group that took no part in the match
                range.begin = static_cast<std::size_t>(begin);
                range.end = static_cast<std::size_t>(end);
                range.matched = true;
            }
        }
        return match;
    }

private:
    Matcher() = default;

    // Declared first so the text outlives the matcher that refers to it.
    TextPointer m_text;
    RegexPointer m_regex;
};

} // namespace

std::string_view Regex::Match::group(std::string_view text, std::size_t index) const
{
    // at() throws std::out_of_range for an index past the last group; an unmatched group and an
    // empty match both yield an empty view.
    const Range& range = groups.at(index);
    if (!range.matched)
        return {};
    return text.substr(range.begin, range.end - range.begin);
}

Regex::Regex(std::string_view pattern, unsigned options)
{
    // Each option maps onto one ICU flag; any other bits in `options` are ignored.
    uint32_t flags = 0;
    if (options & caseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & anchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & dotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;

    // ICU refuses an empty pattern outright; an empty group means the same and compiles.
    UErrorCode status = U_ZERO_ERROR;
    const TextPointer patternText = openUTF8(pattern.empty() ? std::string_view("(?:)") : pattern, status);
    UParseError parseError{};
    m_compiled = uregex_openUText(patternText.get(), flags, &parseError, &status);
    if (U_FAILURE(status)) {
        uregex_close(m_compiled);
        m_compiled = nullptr;
        // The message quotes the pattern as given, so an empty pattern appears as "" rather than
        // as the substituted group.
        throw std::invalid_argument("invalid regular expression \"" + std::string(pattern) +
                                    "\": " + u_errorName(status));
    }
}

Regex::~Regex()
{
    uregex_close(m_compiled);
}

Result<bool> Regex::search(std::string_view text) const
{
    auto matcher = Matcher::open(m_compiled, text);
    if (!matcher)
        return matcher.error();
    UErrorCode status = U_ZERO_ERROR;
    // Searches from the start, so a match anywhere in the text counts.
    const UBool found = uregex_find64(matcher->get(), 0, &status);
    if (U_FAILURE(status))
        return icuError("cannot search", status);
    return found != 0;
}

Result<bool> Regex::matchesWhole(std::string_view text) const
{
    auto matcher = Matcher::open(m_compiled, text);
    if (!matcher)
        return matcher.error();
    UErrorCode status = U_ZERO_ERROR;
    // True only if the entire text matches, unlike search().
    const UBool matches = uregex_matches64(matcher->get(), 0, &status);
    if (U_FAILURE(status))
        return icuError("cannot match", status);
    return matches != 0;
}

Result<std::optional<Regex::Match>> Regex::firstMatch(std::string_view text, std::size_t from) const
{
    // A start past the end is no match rather than an error; a start equal to the size still
    // searches, where an empty match can be found.
    if (from > text.size())
        return std::optional<Match>();
    auto matcher = Matcher::open(m_compiled, text);
    if (!matcher)
        return matcher.error();
    UErrorCode status = U_ZERO_ERROR;
    const UBool found = uregex_find64(matcher->get(), static_cast<int64_t>(from), &status);
    if (U_FAILURE(status))
        return icuError("cannot search", status);
    if (!found)
        return std::optional<Match>();
    auto match = matcher->currentMatch();
    if (!match)
        return match.error();
    return std::optional<Match>(std::move(match).value());
}

Result<std::vector<Regex::Match>> Regex::allMatches(std::string_view text) const
{
    auto matcher = Matcher::open(m_compiled, text);
    if (!matcher)
        return matcher.error();
    std::vector<Match> matches;
    UErrorCode status = U_ZERO_ERROR;
    // findNext steps past empty matches itself, so this always terminates.
    while (uregex_findNext(matcher->get(), &status)) {
        auto match = matcher->currentMatch();
        if (!match)
            return match.error();
        matches.push_back(std::move(match).value());
    }
    if (U_FAILURE(status))
        return icuError("cannot search", status);
    return matches;
}

Result<std::string> Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    // Collecting every match first means any ICU failure returns before output is built.
    const auto matches = allMatches(text);
    if (!matches)
        return matches.error();
    // Built by hand rather than with uregex_replaceAll, which would read "$1" and "\" in the
    // replacement as group references and escapes.
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    // Pattern "1" on "a1b1" with replacement "$0": matches [1,2) and [3,4) append "a", "$0", "b",
    // "$0", then the empty tail, giving "a$0b$0".
    for (const Match& match : matches.value()) {
        result.append(text.substr(copied, match.begin() - copied));
        result.append(replacement);
        copied = match.end();
    }
    // The text after the last match, or all of it when nothing matched.
    result.append(text.substr(copied));
    return result;
}

} // namespace brimla
