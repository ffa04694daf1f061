// The inline pass of MarkdownToHTML: one line of text to HTML.

#include "base/Text.h"
#include "convert/markdown/MarkdownCharacters.h"
#include "convert/markdown/MarkdownDetail.h"
#include "convert/markdown/MarkdownInlineIndex.h"
#include "convert/markdown/MarkdownPatterns.h"

#include <algorithm>
#include <optional>

namespace brimla::markdown {

namespace {

// A text given to the recursive pass: the whole line, emphasis content or link text, as the
// characters [begin, end) of the line. `next` is where its walk stands; when it is done the close
// tag is written and the enclosing walk goes on at `resume`.
struct Span {
    // Both bounds index the characters of the whole line, not of the enclosing span, so one
    // InlineIndex serves every nested walk.
    std::size_t begin;
    std::size_t end;
    std::size_t next;
    // Empty for the root span, so finishing the whole line writes nothing more; its `resume` is
    // never read because nothing is left to resume.
    std::string_view closeTag;
    std::size_t resume;
};

// `codeBegin` is just past the opening backtick run and `codeEnd` is where the closing run starts;
// `after` is just past that closing run.
struct CodeSpan {
    std::size_t codeBegin;
    std::size_t codeEnd;
    std::size_t after;
};

// The content lies between the opening and closing runs; `after` is just past the closing run,
// where the enclosing walk resumes once the content is done.
struct Emphasis {
    std::string_view openTag;
    std::string_view closeTag;
    std::size_t contentBegin;
    std::size_t contentEnd;
    std::size_t after;
};

// `textBegin` is just past "[", `textEnd` is the matching "]", `url` is the trimmed text between
// the parentheses, and `after` is just past ")".
struct Link {
    std::size_t textBegin;
    std::size_t textEnd;
    std::string_view url;
    std::size_t after;
};

// `label` is the text between "<" and ">", written both as the href and as the visible text;
// `isEmail` adds a "mailto:" prefix to the href only.
struct Autolink {
    std::string_view label;
    bool isEmail;
    std::size_t after;
};

// The recursion of the pass runs on an explicit stack of spans, so that deeply nested links or
// emphasis cannot exhaust the thread's stack.
class InlinePass final {
public:
    InlinePass(std::string_view text, std::string& out) : m_chars(text), m_index(m_chars), m_out(out) {}

    void run();

private:
    char32_t at(std::size_t i) const { return m_chars.at(i); }
    bool isAsciiIgnoringCase(std::size_t i, char lower) const;
    bool beginsWithIgnoringCase(std::size_t j, std::size_t end, std::string_view lower) const;
    void appendCharacters(std::size_t from, std::size_t to) { appendEscaped(m_out, m_chars.slice(from, to)); }

    std::optional<CodeSpan> codeSpan(std::size_t j, std::size_t end);
    std::optional<Emphasis> emphasis(std::size_t j, std::size_t begin, std::size_t end);
    std::optional<Link> link(std::size_t j, std::size_t end);
    std::optional<Autolink> autolink(std::size_t j, std::size_t end) const;
    std::optional<std::size_t> lineBreakTag(std::size_t j, std::size_t end) const;
    std::optional<std::size_t> bareURL(std::size_t j, std::size_t begin, std::size_t end) const;

    // m_index is built from m_chars in the constructor, so m_chars must stay declared before
    // m_index.
    Characters m_chars;
    InlineIndex m_index;
    std::string& m_out;
};

// These are the characters that have a case of their own in run(). The plain-text case stops only
// at them, so a character given a new case there must be added here as well, or it would be
// swallowed into plain text.
bool startsRecogniser(char32_t c)
{
    switch (c) {
    case '\\':
    case '`':
    case '!':
    case '[':
    case '<':
    case '*':
    case '_':
    case '~':
    case 'h':
        return true;
    default:
        return false;
    }
}

void InlinePass::run()
{
    std::vector<Span> spans{{0, m_chars.size(), 0, {}, 0}};
    while (!spans.empty()) {
        // This reference is never used after a push_back (which may reallocate); each iteration
        // fetches it again.
        Span& span = spans.back();
        // When a span is finished, its close tag is written and the parent resumes past the
        // closing delimiter. For "[a](u)" the child span is [1, 2); after "a" is written, popping
        // it writes "</a>" and the root goes on at 6.
        if (span.next >= span.end) {
            m_out += span.closeTag;
            const std::size_t resume = span.resume;
            spans.pop_back();
            if (!spans.empty())
                spans.back().next = resume;
            continue;
        }
        const std::size_t j = span.next;
        const std::size_t end = span.end;
        // This is the default step of one character; each recogniser that matches moves `next`
        // further.
        span.next = j + 1;
        switch (at(j)) {
        case '\\':
            // A backslash writes the next character literally, whatever it is; a backslash that
            // ends the span is written as it stands.
            if (j + 1 < end) {
                appendCharacters(j + 1, j + 2);
                span.next = j + 2;
            } else {
                m_out += '\\';
            }
            break;
        case '`':
            if (const auto code = codeSpan(j, end)) {
                m_out += "<code>";
                appendCharacters(code->codeBegin, code->codeEnd);
                m_out += "</code>";
                span.next = code->after;
            } else {
                m_out += '`';
            }
            break;
        case '!':
            // The alt text is escaped as plain characters and not walked, so markup inside it
            // stays literal.
            if (j + 1 < end && at(j + 1) == '[') {
                if (const auto image = link(j + 1, end)) {
                    m_out += "<img src=\"";
                    appendEscaped(m_out, image->url);
                    m_out += "\" alt=\"";
                    appendCharacters(image->textBegin, image->textEnd);
                    m_out += "\">";
                    span.next = image->after;
                    break;
                }
            }
            m_out += '!';
            break;
        case '[':
            if (const auto found = link(j, end)) {
                m_out += "<a href=\"";
                appendEscaped(m_out, found->url);
                m_out += "\">";
                // The link text is walked as a child span, so it may hold emphasis or code; the
                // closing "</a>" comes when that span ends.
                spans.push_back({found->textBegin, found->textEnd, found->textBegin, "</a>", found->after});
            } else {
                m_out += '[';
            }
            break;
        case '<':
            // An autolink is tried before a line-break tag; if neither matches, "<" is written as
            // an entity.
            if (const auto found = autolink(j, end)) {
                m_out += "<a href=\"";
                if (found->isEmail)
                    m_out += "mailto:";
                appendEscaped(m_out, found->label);
                m_out += "\">";
                appendEscaped(m_out, found->label);
                m_out += "</a>";
                span.next = found->after;
            } else if (const auto after = lineBreakTag(j, end)) {
                m_out += "<br>";
                span.next = *after;
            } else {
                m_out += "&lt;";
            }
            break;
        case '*':
        case '_':
        case '~':
            // The current span's begin is passed so that the check of the character before "_"
            // never looks outside this span.
            if (const auto found = emphasis(j, span.begin, end)) {
                m_out += found->openTag;
                spans.push_back({found->contentBegin, found->contentEnd, found->contentBegin, found->closeTag,
                                 found->after});
            } else {
                m_out += static_cast<char>(at(j));
            }
            break;
        case 'h':
            if (const auto after = bareURL(j, span.begin, end)) {
                const std::string_view url = m_chars.slice(j, *after);
                m_out += "<a href=\"";
                appendEscaped(m_out, url);
                m_out += "\">";
                appendEscaped(m_out, url);
                m_out += "</a>";
                span.next = *after;
            } else {
                m_out += 'h';
            }
            break;
        default: {
            // Everything up to the next character that may start a recogniser, in one piece.
            // Escaping it writes "&", ">" and the double quote as entities; a character that holds
            // one of those marks after other scalars is escaped as well, so that no "<" of the input
            // reaches the output unescaped.
            std::size_t plainEnd = j + 1;
            while (plainEnd < end && !startsRecogniser(at(plainEnd)))
                ++plainEnd;
            appendCharacters(j, plainEnd);
            span.next = plainEnd;
            break;
        }
        }
    }
}

bool InlinePass::isAsciiIgnoringCase(std::size_t i, char lower) const
{
    const char32_t c = at(i);
    return c < 0x80 && text::asciiLower(static_cast<char>(c)) == lower;
}

bool InlinePass::beginsWithIgnoringCase(std::size_t j, std::size_t end, std::string_view lower) const
{
    if (end - j < lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (!isAsciiIgnoringCase(j + i, lower[i]))
            return false;
    return true;
}

// The closing runs and brackets come from the index, one lookup each, instead of a walk from the
// opener (quadratic on hostile text); the answers are the same.
std::optional<CodeSpan> InlinePass::codeSpan(std::size_t j, std::size_t end)
{
    // The opening run is clipped at the span's end. For "``a``", the run is [0, 2) with length 2
    // and the closer found is 3, which gives code [2, 3) with after = 5.
    const std::size_t runEnd = std::min(m_index.runEnd(j), end);
    const std::size_t length = runEnd - j;
    const auto closer = m_index.backtickRun(length, runEnd);
    if (!closer || *closer + length > end)
        return std::nullopt;
    return CodeSpan{runEnd, *closer, *closer + length};
}

std::optional<Emphasis> InlinePass::emphasis(std::size_t j, std::size_t begin, std::size_t end)
{
    const char32_t c = at(j);
    // Up to three delimiters are counted; "~" needs at least two and then uses exactly two.
    std::size_t width = 1;
    while (j + width < end && width < 3 && at(j + width) == c)
        ++width;
    if (c == '~') {
        if (width < 2)
            return std::nullopt;
        width = 2;
    }
    const std::size_t contentBegin = j + width;
    if (contentBegin >= end || isWhiteSpace(at(contentBegin)))
        return std::nullopt;
    // An "_" that directly follows a word character does not open emphasis.
    if (c == '_' && j > begin && isWordCharacter(at(j - 1)))
        return std::nullopt;

    // The search starts inside the opening run when that is longer than the width.
    std::optional<std::size_t> closer;
    std::size_t from = contentBegin;
    // The index lists closing runs only by where they start, so the rest of the opening run is
    // skipped. If that rest alone is at least `width` long, it closes at once with empty content.
    // For "******", the width is 3, content begins at 3, the run ends at 6, and the result is an
    // empty strong and em ending at 6.
    if (at(contentBegin) == c) {
        from = std::min(m_index.runEnd(contentBegin), end);
        if (from - contentBegin >= width &&
            (c != '_' || contentBegin + width == end || !isWordCharacter(at(contentBegin + width))))
            closer = contentBegin;
    }
    if (!closer)
        closer = m_index.closingRun(c, width, from);
    // Index answers hold for the whole line, so a closer that runs past this span's end is
    // rejected.
    if (!closer || *closer + width > end)
        return std::nullopt;

    Emphasis found{{}, {}, contentBegin, *closer, *closer + width};
    if (c == '~') {
        found.openTag = "<del>";
        found.closeTag = "</del>";
    } else if (width == 1) {
        found.openTag = "<em>";
        found.closeTag = "</em>";
    } else if (width == 2) {
        found.openTag = "<strong>";
        found.closeTag = "</strong>";
    } else {
        found.openTag = "<strong><em>";
        found.closeTag = "</em></strong>";
    }
    return found;
}

std::optional<Link> InlinePass::link(std::size_t j, std::size_t end)
{
    // The "]" must be followed at once by "(", and the matching ")" must lie inside the span. For
    // "[a](u)", bracket = 2, parenthesis = 5, the url is "u" and after = 6.
    const auto bracket = m_index.closingBracket(j);
    if (!bracket || *bracket + 1 >= end || at(*bracket + 1) != '(')
        return std::nullopt;
    const auto parenthesis = m_index.closingBracket(*bracket + 1);
    if (!parenthesis || *parenthesis >= end)
        return std::nullopt;
    return Link{j + 1, *bracket, text::trimSpaces(m_chars.slice(*bracket + 2, *parenthesis)),
                *parenthesis + 1};
}

std::optional<Autolink> InlinePass::autolink(std::size_t j, std::size_t end) const
{
    std::size_t close = j + 1;
    // The scan stops at the first ">"; a "<" or white space before it, or empty content, means
    // this is no autolink.
    while (close < end && at(close) != '>') {
        if (at(close) == '<' || isWhiteSpace(at(close)))
            return std::nullopt;
        ++close;
    }
    if (close >= end || close == j + 1)
        return std::nullopt;
    const std::string_view content = m_chars.slice(j + 1, close);
    // A scheme is checked before an email address, so content that passes both is linked without
    // "mailto:".
    if (matchesAutolinkScheme(content))
        return Autolink{content, false, close + 1};
    if (matchesAutolinkEmail(content))
        return Autolink{content, true, close + 1};
    return std::nullopt;
}

std::optional<std::size_t> InlinePass::lineBreakTag(std::size_t j, std::size_t end) const
{
    // These three spellings are matched in ASCII only, ignoring case.
    for (const std::string_view tag : {"<br />", "<br/>", "<br>"})
        if (beginsWithIgnoringCase(j, end, tag))
            return j + tag.size();
    return std::nullopt;
}

std::optional<std::size_t> InlinePass::bareURL(std::size_t j, std::size_t begin, std::size_t end) const
{
    if (j > begin && isWordCharacter(at(j - 1)))
        return std::nullopt;
    std::size_t prefix = 0;
    if (beginsWithIgnoringCase(j, end, "https://"))
        prefix = 8;
    else if (beginsWithIgnoringCase(j, end, "http://"))
        prefix = 7;
    else
        return std::nullopt;
    const auto endsURL = [](char32_t c) {
        return isWhiteSpace(c) || c == '<' || c == '>' || c == '(' || c == ')' || c == '[' || c == ']' ||
               c == '"';
    };
    std::size_t urlEnd = j + prefix;
    while (urlEnd < end && !endsURL(at(urlEnd)))
        ++urlEnd;
    const auto isTrailing = [](char32_t c) {
        return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
    };
    while (urlEnd > j + prefix && isTrailing(at(urlEnd - 1)))
        --urlEnd;
    if (urlEnd == j + prefix)
        return std::nullopt;
    return urlEnd;
}

} // namespace

void appendInline(std::string& out, std::string_view text)
{
    // The result is appended to `out`; whatever `out` already holds is kept.
    InlinePass(text, out).run();
}

} // namespace brimla::markdown
