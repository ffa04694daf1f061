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

void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

TextPointer openUtf8(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    TextPointer result(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    check(status, "cannot open text");
    return result;
}

// A matcher of its own for one call, so that concurrent calls never share matching state. It
// reads the UTF-8 in place, which makes every reported offset a byte offset into `text`.
class Matcher final {
public:
    Matcher(const URegularExpression* compiled, std::string_view text) : m_text(openUtf8(text))
    {
        UErrorCode status = U_ZERO_ERROR;
        m_regex.reset(uregex_clone(compiled, &status));
        check(status, "cannot clone a regular expression");
        uregex_setUText(m_regex.get(), m_text.get(), &status);
        check(status, "cannot set the text of a regular expression");
    }

    URegularExpression* get() const { return m_regex.get(); }

    Regex::Match currentMatch() const
    {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t groupCount = uregex_groupCount(m_regex.get(), &status);
        check(status, "cannot count groups");
        Regex::Match match;
        match.groups.resize(static_cast<std::size_t>(groupCount) + 1);
        for (int32_t group = 0; group <= groupCount; ++group) {
            const int64_t begin = uregex_start64(m_regex.get(), group, &status);
            const int64_t end = uregex_end64(m_regex.get(), group, &status);
            check(status, "cannot read a match");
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
    // Declared first so the text outlives the matcher that refers to it.
    TextPointer m_text;
    RegexPointer m_regex;
};

} // namespace

std::string_view Regex::Match::group(std::string_view text, std::size_t index) const
{
    const Range& range = groups.at(index);
    if (!range.matched)
        return {};
    return text.substr(range.begin, range.end - range.begin);
}

Regex::Regex(std::string_view pattern, unsigned options)
{
    uint32_t flags = 0;
    if (options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;

    // ICU refuses an empty pattern outright; an empty group means the same and compiles.
    const TextPointer patternText = openUtf8(pattern.empty() ? std::string_view("(?:)") : pattern);
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    m_compiled = uregex_openUText(patternText.get(), flags, &parseError, &status);
    if (U_FAILURE(status)) {
        uregex_close(m_compiled);
        m_compiled = nullptr;
        throw std::invalid_argument("invalid regular expression \"" + std::string(pattern) +
                                    "\": " + u_errorName(status));
    }
}

Regex::~Regex()
{
    uregex_close(m_compiled);
}

bool Regex::search(std::string_view text) const
{
    Matcher matcher(m_compiled, text);
    UErrorCode status = U_ZERO_ERROR;
    const UBool found = uregex_find64(matcher.get(), 0, &status);
    check(status, "cannot search");
    return found;
}

bool Regex::matchesWhole(std::string_view text) const
{
    Matcher matcher(m_compiled, text);
    UErrorCode status = U_ZERO_ERROR;
    const UBool matches = uregex_matches64(matcher.get(), 0, &status);
    check(status, "cannot match");
    return matches;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text, std::size_t from) const
{
    if (from > text.size())
        return std::nullopt;
    Matcher matcher(m_compiled, text);
    UErrorCode status = U_ZERO_ERROR;
    const UBool found = uregex_find64(matcher.get(), static_cast<int64_t>(from), &status);
    check(status, "cannot search");
    if (!found)
        return std::nullopt;
    return matcher.currentMatch();
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const
{
    Matcher matcher(m_compiled, text);
    std::vector<Match> matches;
    UErrorCode status = U_ZERO_ERROR;
    // findNext steps past empty matches itself, so this always terminates.
    while (uregex_findNext(matcher.get(), &status))
        matches.push_back(matcher.currentMatch());
    check(status, "cannot search");
    return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    // Built by hand rather than with uregex_replaceAll, which would read "$1" and "\" in the
    // replacement as group references and escapes.
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (const Match& match : allMatches(text)) {
        result.append(text.substr(copied, match.begin() - copied));
        result.append(replacement);
        copied = match.end();
    }
    result.append(text.substr(copied));
    return result;
}

} // namespace brimla
