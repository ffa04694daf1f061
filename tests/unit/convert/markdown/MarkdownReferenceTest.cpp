// The converter against a plain, literal implementation of the same steps on random ASCII
// Markdown. The converter answers from indexes and runs its recursion on explicit stacks, so that
// hostile text stays linear; the literal one searches from every opener and recurses, which is
// easy to check by eye but quadratic. Both must give the same HTML.

#include "base/Regex.h"
#include "convert/markdown/MarkdownPatterns.h"
#include "convert/markdown/MarkdownToHTML.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brimla {
namespace {

using markdown::autolinkEmailPattern;
using markdown::autolinkSchemePattern;

// ASCII only: every character is one byte.
bool isSpace(char c)
{
    // The range '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage return,
    // so these five count as white space along with the space.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Casting to unsigned char keeps std::isalnum defined for bytes above 127. The underscore counts
// as a word character because the underscore emphasis rules test word characters on either side.
bool isWord(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Only these four characters are replaced; a single quote passes through unchanged. Code spans,
// attribute values and plain text all go through this one function.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only spaces and tabs are stripped, so a carriage return or form feed stays. A line of blanks
// gives an empty string, and "  a b\t" gives "a b".
std::string trim(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// ASCII lowercasing of a copy, used only for the case-insensitive prefix tests on "<br" and
// "http".
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Counts the copies of s[at] that start at at, so at must be inside s. For "**a" at 0 it returns
// 2.
std::size_t runLength(const std::string& s, std::size_t at)
{
    std::size_t end = at;
    while (end < s.size() && s[end] == s[at])
        ++end;
    return end - at;
}

// Declared ahead because emphasis and link text are converted by recursing into the inline pass.
std::string literalInline(const std::string& s);

// html is the output for the construct, and after is the index just past the input it used, where
// the scan resumes.
struct Found {
    std::string html;
    std::size_t after;
};

// The closer must be a backtick run of exactly the opener's length; runs of any other length are
// skipped whole. For "``a`b``" at 0, n is 2, the run of 1 at index 3 is skipped, and the run at 5
// matches: the result is code "a`b" with after at 7. The content is escaped, never parsed.
std::optional<Found> codeSpan(const std::string& s, std::size_t j)
{
    const std::size_t n = runLength(s, j);
    for (std::size_t k = j + n; k < s.size();) {
        if (s[k] != '`') {
            ++k;
            continue;
        }
        const std::size_t m = runLength(s, k);
        if (m == n)
            return Found{"<code>" + escape(s.substr(j + n, k - j - n)) + "</code>", k + n};
        k += m;
    }
    return std::nullopt;
}

// n is the number of delimiters used: always 2 for '~', so a single tilde never opens. For '*' and
// '_' it is the run length capped at 3. The opener must not end the text or be followed by white
// space.
std::optional<Found> emphasis(const std::string& s, std::size_t j)
{
    const char c = s[j];
    const std::size_t run = runLength(s, j);
    const std::size_t n = c == '~' ? 2 : std::min<std::size_t>(run, 3);
    if (run < n || j + n >= s.size() || isSpace(s[j + n]))
        return std::nullopt;
    // An underscore right after a word character does not open, so "a_b" stays text.
    if (c == '_' && j > 0 && isWord(s[j - 1]))
        return std::nullopt;
    // A backslash skips the character after it, so an escaped delimiter never closes.
    for (std::size_t k = j + n; k < s.size();) {
        if (s[k] == '\\') {
            k += 2;
            continue;
        }
        if (s[k] != c) {
            ++k;
            continue;
        }
        const std::size_t m = runLength(s, k);
        // A closer needs at least n delimiters, no white space before it and, for '_', no word
        // character after its n delimiters. With a longer closer only n are used: "*a**" gives
        // "<em>a</em>" and leaves the last '*' to the outer scan.
        if (m >= n && !isSpace(s[k - 1]) && (c != '_' || k + n >= s.size() || !isWord(s[k + n]))) {
            std::string open = "<em>", close = "</em>";
            if (c == '~')
                open = "<del>", close = "</del>";
            else if (n == 2)
                open = "<strong>", close = "</strong>";
            else if (n == 3)
                open = "<strong><em>", close = "</em></strong>";
            return Found{open + literalInline(s.substr(j + n, k - j - n)) + close, k + n};
        }
        // A failed run is skipped whole, so no shorter tail of it is tried as a closer.
        k += m;
    }
    return std::nullopt;
}

// text is the raw bracket content and url the trimmed parenthesis content; after points past the
// closing ')'.
struct LinkParts {
    std::string text;
    std::string url;
    std::size_t after;
};

// j is at '['. Depth counting finds the matching ']', which must be followed at once by '('; then
// the matching ')' is found the same way. Backslashes hide the next character from both counts.
// For "[a](b c)" the text is "a", the url is "b c" and after is 8.
std::optional<LinkParts> link(const std::string& s, std::size_t j)
{
    std::size_t k = j;
    for (int depth = 0; k < s.size(); ++k) {
        if (s[k] == '\\') {
            ++k;
            continue;
        }
        if (s[k] == '[')
            ++depth;
        if (s[k] == ']' && --depth == 0)
            break;
    }
    if (k >= s.size() || k + 1 >= s.size() || s[k + 1] != '(')
        return std::nullopt;
    std::size_t p = k + 1;
    for (int depth = 0; p < s.size(); ++p) {
        if (s[p] == '\\') {
            ++p;
            continue;
        }
        if (s[p] == '(')
            ++depth;
        if (s[p] == ')' && --depth == 0)
            break;
    }
    if (p >= s.size())
        return std::nullopt;
    return LinkParts{s.substr(j + 1, k - j - 1), trim(s.substr(k + 2, p - k - 2)), p + 1};
}

// The content runs from j+1 to the first '>' and must be non-empty with no '<' or white space. It
// becomes a link as it stands if the scheme pattern matches, or with "mailto:" prepended if the
// email pattern matches; otherwise there is no link.
std::optional<Found> autolink(const std::string& s, std::size_t j)
{
    // Static, so each pattern is built once for all calls.
    static const Regex scheme(autolinkSchemePattern);
    static const Regex email(autolinkEmailPattern);
    std::size_t k = j + 1;
    while (k < s.size() && s[k] != '>') {
        if (s[k] == '<' || isSpace(s[k]))
            return std::nullopt;
        ++k;
    }
    if (k >= s.size() || k == j + 1)
        return std::nullopt;
    const std::string content = s.substr(j + 1, k - j - 1);
    std::string href;
    if (scheme.search(content).value())
        href = content;
    else if (email.search(content).value())
        href = "mailto:" + content;
    else
        return std::nullopt;
    return Found{"<a href=\"" + escape(href) + "\">" + escape(content) + "</a>", k + 1};
}

std::optional<Found> bareURL(const std::string& s, std::size_t j)
{
    if (j > 0 && isWord(s[j - 1]))
        return std::nullopt;
    const std::string rest = lower(s.substr(j));
    const std::size_t prefix = rest.starts_with("https://") ? 8 : rest.starts_with("http://") ? 7 : 0;
    if (prefix == 0)
        return std::nullopt;
    std::size_t end = j;
    // The URL stops at white space or at any of <>()[]".
    while (end < s.size() && !isSpace(s[end]) && std::string("<>()[]\"").find(s[end]) == std::string::npos)
        ++end;
    while (end > j && std::string(".,;:!?").find(s[end - 1]) != std::string::npos)
        --end;
    if (end <= j + prefix)
        return std::nullopt;
    const std::string url = escape(s.substr(j, end - j));
    return Found{"<a href=\"" + url + "\">" + url + "</a>", end};
}

// The scan goes left to right and picks a construct by the current character. When a construct
// does not match, only that character is emitted, escaped, and the scan tries again one character
// later. A backslash emits the next character escaped, or a lone backslash at the end of the text.
std::string literalInline(const std::string& s)
{
    std::string out;
    for (std::size_t j = 0; j < s.size();) {
        const char c = s[j];
        std::optional<Found> found;
        if (c == '\\') {
            found = j + 1 < s.size() ? Found{escape(s.substr(j + 1, 1)), j + 2} : Found{"\\", j + 1};
        } else if (c == '`') {
            found = codeSpan(s, j);
        } else if (c == '!' && j + 1 < s.size() && s[j + 1] == '[') {
            // Alt text is escaped raw, not converted, while link text (below) is converted
            // recursively.
            if (const auto parts = link(s, j + 1))
                found = Found{"<img src=\"" + escape(parts->url) + "\" alt=\"" + escape(parts->text) + "\">",
                              parts->after};
        } else if (c == '[') {
            if (const auto parts = link(s, j))
                found = Found{"<a href=\"" + escape(parts->url) + "\">" + literalInline(parts->text) + "</a>",
                              parts->after};
        } else if (c == '<') {
            found = autolink(s, j);
            // A "<" that is neither an autolink nor a br form in any letter case becomes "&lt;".
            for (const std::string tag : {"<br />", "<br/>", "<br>"})
                if (!found && lower(s.substr(j)).starts_with(tag))
                    found = Found{"<br>", j + tag.size()};
            if (!found)
                found = Found{"&lt;", j + 1};
        } else if (c == '*' || c == '_' || c == '~') {
            found = emphasis(s, j);
        } else if (c == 'h') {
            found = bareURL(s, j);
        }
        if (!found)
            found = Found{escape(std::string(1, c)), j + 1};
        out += found->html;
        j = found->after;
    }
    return out;
}

// indent counts leading spaces only; content is what follows the marker.
struct Marker {
    bool ordered;
    std::size_t indent;
    std::string content;
};

// Tabs are not counted as indent, so "\t- t" goes to the patterns with its tab still in front.
std::optional<Marker> listMarker(const std::string& line)
{
    static const Regex bullet(markdown::bulletMarkerPattern);
    static const Regex number(markdown::numberMarkerPattern);
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ')
        ++indent;
    const std::string rest = line.substr(indent);
    if (const auto match = bullet.firstMatch(rest).value())
        return Marker{false, indent, rest.substr(match->end())};
    if (const auto match = number.firstMatch(rest).value())
        return Marker{true, indent, rest.substr(match->end())};
    return std::nullopt;
}

// index is shared by reference with every recursive call: each call takes lines and leaves index
// at the first line it did not take. A call stops at a non-list line, at a marker less indented
// than indent, or at a switch between ordered and bullet at the same indent; the caller then opens
// a new list there.
std::string renderList(const std::vector<std::string>& lines, std::size_t& index, std::size_t indent)
{
    struct Item {
        bool isListItem;
        std::string content;
    };
    std::vector<Item> items;
    std::optional<bool> ordered;
    while (index < lines.size()) {
        const auto m = listMarker(lines[index]);
        if (!m || m->indent < indent)
            break;
        // A deeper marker reaching this point is one where a nested call stopped early. For "- a",
        // "  - b", "  1. c", the list holding c is appended inside a's item.
        if (m->indent > indent) {
            std::string nested = renderList(lines, index, m->indent);
            if (items.empty())
                items.push_back({false, nested});
            else
                items.back().content += nested;
            continue;
        }
        if (ordered && *ordered != m->ordered)
            break;
        ++index;
        std::string content = literalInline(m->content);
        // A deeper marker after an item nests inside that item: "- a", "  - b" gives
        // "<ul><li>a<ul><li>b</li></ul></li></ul>".
        if (index < lines.size())
            if (const auto next = listMarker(lines[index]); next && next->indent > indent)
                content += renderList(lines, index, next->indent);
        items.push_back({true, content});
        ordered = m->ordered;
    }
    const std::string tag = ordered.value_or(false) ? "ol" : "ul";
    std::string html = "<" + tag + ">";
    for (const Item& item : items)
        html += item.isListItem ? "<li>" + item.content + "</li>" : item.content;
    return html + "</" + tag + ">";
}

// The line has already been trimmed. One to six leading '#' must be followed by a space or tab, so
// "#x" and a line of hashes alone are not headings. The closing-hashes pattern is removed after
// trimming.
std::optional<std::string> heading(const std::string& t)
{
    static const Regex closing(markdown::closingHeadingHashesPattern);
    // find_first_not_of gives npos for an all-'#' line, which min turns into its length.
    const std::size_t n = std::min(t.find_first_not_of('#'), t.size());
    if (n == 0 || n > 6)
        return std::nullopt;
    const std::string rest = t.substr(n);
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t'))
        return std::nullopt;
    const std::string level = std::to_string(n);
    return "<h" + level + ">" + literalInline(closing.replaceAll(trim(rest), "").value()) + "</h" + level +
           ">";
}

bool isRule(const std::string& t)
{
    static const Regex rule(markdown::horizontalRulePattern);
    return rule.search(t).value();
}

bool isTableSeparator(const std::string& line)
{
    // A separator needs a leading '|' after trimming and at least one '-' as well as the pattern,
    // so "|" alone never qualifies.
    static const Regex separator(markdown::tableSeparatorPattern);
    const std::string t = trim(line);
    return t.starts_with("|") && t.find('-') != std::string::npos && separator.search(t).value();
}

// One outer pipe is dropped at each end and the rest is split on pipes. A backslash pair is kept
// whole, so "| a \| b | c |" gives "a \| b" and "c", and the inline pass later handles the escape.
// An empty line still gives one empty cell.
std::vector<std::string> cells(const std::string& line)
{
    std::string t = trim(line);
    if (t.starts_with("|"))
        t.erase(0, 1);
    if (t.ends_with("|"))
        t.pop_back();
    std::vector<std::string> result(1);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size()) {
            result.back() += t.substr(i++, 2);
        } else if (t[i] == '|') {
            result.emplace_back();
        } else {
            result.back() += t[i];
        }
    }
    for (std::string& cell : result)
        cell = trim(cell);
    return result;
}

bool startsWith(const std::string& line, const char* prefix)
{
    return trim(line).starts_with(prefix);
}

// The order of the tests sets precedence: blank, fence, heading, rule, table, quote, list,
// paragraph. A line the rule pattern accepts is therefore never read as a list item.
std::vector<std::string> literalBlocks(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size();) {
        const std::string t = trim(lines[i]);
        if (t.empty()) {
            ++i;
        } else if (t.starts_with("```") || t.starts_with("~~~")) {
            // The closing line needs the same three characters after trimming, and any text after
            // the opening fence is ignored. An unclosed fence runs to the end of the input.
            const std::string fence = t.substr(0, 3);
            std::string code;
            for (std::size_t first = ++i; i < lines.size(); ++i) {
                if (startsWith(lines[i], fence.c_str())) {
                    ++i;
                    break;
                }
                // Code lines keep their own indentation and are joined by "\n", with none before
                // the first.
                code += (i > first ? "\n" : "") + lines[i];
            }
            out.push_back("<pre><code>" + escape(code) + "</code></pre>");
        } else if (const auto h = heading(t)) {
            out.push_back(*h);
            ++i;
        } else if (isRule(t)) {
            out.push_back("<hr>");
            ++i;
        } else if (t.starts_with("|") && i + 1 < lines.size() && isTableSeparator(lines[i + 1])) {
            std::string html = "<table><thead><tr>";
            for (const std::string& cell : cells(lines[i]))
                html += "<th>" + literalInline(cell) + "</th>";
            html += "</tr></thead><tbody>";
            for (i += 2; i < lines.size() && startsWith(lines[i], "|"); ++i) {
                html += "<tr>";
                for (const std::string& cell : cells(lines[i]))
                    html += "<td>" + literalInline(cell) + "</td>";
                html += "</tr>";
            }
            out.push_back(html + "</tbody></table>");
        } else if (t.starts_with(">")) {
            std::vector<std::string> inner;
            for (; i < lines.size() && startsWith(lines[i], ">"); ++i) {
                // One '>' and at most one space after it are removed, and the inner lines are
                // parsed again: "> > r" becomes "> r" and then "r".
                std::string quoted = trim(lines[i]).substr(1);
                inner.push_back(quoted.starts_with(" ") ? quoted.substr(1) : quoted);
            }
            std::string html = "<blockquote>";
            const std::vector<std::string> blocks = literalBlocks(inner);
            for (std::size_t b = 0; b < blocks.size(); ++b)
                html += (b ? "\n" : "") + blocks[b];
            out.push_back(html + "</blockquote>");
        } else if (const auto m = listMarker(lines[i])) {
            out.push_back(renderList(lines, i, m->indent));
        } else {
            std::size_t end = i + 1;
            for (; end < lines.size(); ++end) {
                const std::string next = trim(lines[end]);
                // Each line that would start another block ends the paragraph; a '|' line ends it
                // only when a separator follows.
                if (next.empty() || next.starts_with("```") || next.starts_with("~~~") ||
                    next.starts_with(">") || heading(next) || isRule(next) || listMarker(lines[end]) ||
                    (next.starts_with("|") && end + 1 < lines.size() && isTableSeparator(lines[end + 1])))
                    break;
            }
            std::string html = "<p>";
            for (std::size_t k = i; k < end; ++k) {
                html += (k > i ? " " : "") + literalInline(trim(lines[k]));
                // Two trailing spaces on the untrimmed line add a break, unless it is the last
                // line: "two  ", "text" gives "<p>two<br> text</p>".
                if (k + 1 < end && lines[k].ends_with("  "))
                    html += "<br>";
            }
            out.push_back(html + "</p>");
            i = end;
        }
    }
    return out;
}

// Draws 1 to maxPieces pieces uniformly, with replacement; pieces must not be empty.
std::string randomText(std::mt19937& random, const std::vector<std::string>& pieces, std::size_t maxPieces)
{
    std::string text;
    const std::size_t count = std::uniform_int_distribution<std::size_t>(1, maxPieces)(random);
    for (std::size_t i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

TEST(MarkdownReferenceTest, InlinePassAgreesOnRandomText)
{
    // Delimiters, brackets and escapes in the combinations that exercise the indexes: runs of
    // every length, backslashes before delimiters, brackets inside link text, white space around.
    const std::vector<std::string> pieces = {
        "*",  "**",  "***", "****", "_",    "__",         "___",        "~",    "~~",      "~~~",   "`",
        "``", "```", "[",   "]",    "(",    ")",          "![",         "\\",   "\\\\",    "<",     ">",
        "a",  "b",   " ",   " ",    "h",    "http://x.y", "https://",   "<br>", "<a@b.c>", "<x:y>", ".",
        "&",  "\"",  "a_b", "x*y",  "](u)", "](",         "http://a\\", " (",   "<br/>"};
    // A fixed seed gives the same texts on every run, so a failure repeats.
    std::mt19937 random(20240601);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(random, pieces, 24);
        ASSERT_EQ(MarkdownToHTML::inlineHTML(text), literalInline(text)) << "text: " << text;
    }
}

TEST(MarkdownReferenceTest, BlockPassAgreesOnRandomLines)
{
    const std::vector<std::string> lines = {
        "",      "text",     "more *text*", "two  ",   "# h",    "## h ##", "#x",     "---",  "- - -",
        "***",   "- a",      "  - b",       "    - c", "   - d", "1. e",    "  2) f", "* g",  "+ h",
        "> q",   "> > r",    ">",           ">- s",    "> ```",  "```",     "~~~",    "```x", "| a | b |",
        "|---|", "|:-:|--|", "| c",         "|",       "a | b",  "\t- t",   "-\tu",   "  ",   "[x](y)"};
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::string> input;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 12)(random);
        for (std::size_t i = 0; i < count; ++i)
            input.push_back(lines[std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random)]);
        std::string joined;
        for (const std::string& line : input)
            joined += line + "\n";
        // The results are compared as vectors, so the two must also agree on where each block
        // ends.
        ASSERT_EQ(MarkdownToHTML::blocks(input), literalBlocks(input)) << "lines:\n" << joined;
    }
}

} // namespace
} // namespace brimla
