// The block pass of MarkdownToHTML: lines to HTML blocks.

#include "base/Text.h"
#include "convert/markdown/MarkdownCharacters.h"
#include "convert/markdown/MarkdownDetail.h"
#include "convert/markdown/MarkdownPatterns.h"

#include <optional>
#include <span>

namespace brimla::markdown {

namespace {

using Lines = std::span<const std::string_view>;

struct Heading {
    std::size_t level;
    std::string_view text; // before the closing hashes are removed
};

struct ListMarker {
    bool ordered = false;
    std::size_t indent = 0;
    std::string_view content;
};

bool isFence(std::string_view t)
{
    return beginsWith(t, "```") || beginsWith(t, "~~~");
}

std::optional<Heading> heading(std::string_view t)
{
    std::size_t level = 0;
    while (level < t.size() && t[level] == '#')
        ++level;
    if (level == 0 || level > 6)
        return std::nullopt;
    // "A space" is U+0020, as typed (here and after a quote's ">"): "#" and a no-break space is
    // paragraph text.
    const std::string_view rest = t.substr(level);
    if (!beginsWith(rest, " ") && !beginsWith(rest, "\t"))
        return std::nullopt;
    return Heading{level, text::trimSpaces(rest)};
}

// Leading spaces are U+0020 characters only: a list is indented with the space bar.
std::optional<ListMarker> listMarker(std::string_view line)
{
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ')
        ++indent;
    const std::string_view rest = line.substr(indent);
    if (const auto length = bulletMarkerLength(rest))
        return ListMarker{false, indent, rest.substr(*length)};
    if (const auto length = numberMarkerLength(rest))
        return ListMarker{true, indent, rest.substr(*length)};
    return std::nullopt;
}

bool isTableSeparator(std::string_view line)
{
    const std::string_view t = text::trimSpaces(line);
    return beginsWith(t, "|") && t.find('-') != std::string_view::npos && matchesTableSeparator(t);
}

// True when the line at `index` begins with "|" and the next line is a table separator.
bool startsTable(Lines lines, std::size_t index, std::string_view t)
{
    return beginsWith(t, "|") && index + 1 < lines.size() && isTableSeparator(lines[index + 1]);
}

std::vector<std::string_view> cells(std::string_view line)
{
    std::string_view body = text::trimSpaces(line);
    if (beginsWith(body, "|"))
        body.remove_prefix(1);
    if (endsWith(body, "|"))
        body.remove_suffix(1);
    const Characters chars(body);
    std::vector<std::string_view> result;
    std::size_t cellBegin = 0;
    for (std::size_t i = 0; i < chars.size();) {
        if (chars.at(i) == '\\' && i + 1 < chars.size()) {
            i += 2; // the escape is resolved by the inline pass
            continue;
        }
        if (chars.at(i) == '|') {
            result.push_back(text::trimSpaces(chars.slice(cellBegin, i)));
            cellBegin = i + 1;
        }
        ++i;
    }
    result.push_back(text::trimSpaces(chars.slice(cellBegin, chars.size())));
    return result;
}

void table(Lines lines, std::size_t begin, std::size_t end, std::string& out)
{
    out += "<table><thead><tr>";
    for (const std::string_view cell : cells(lines[begin])) {
        out += "<th>";
        appendInline(out, cell);
        out += "</th>";
    }
    out += "</tr></thead><tbody>";
    // The separator line (begin + 1) is not used: alignment colons have no effect.
    for (std::size_t row = begin + 2; row < end; ++row) {
        out += "<tr>";
        for (const std::string_view cell : cells(lines[row])) {
            out += "<td>";
            appendInline(out, cell);
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</tbody></table>";
}

// Builds one list starting at `index` and returns the index after it. The nesting runs on an
// explicit stack (a level per indent, each of its lines at least one space deeper), written
// straight into `out`; a level's tag is written as "<ul>" and turned into "<ol>" when its items
// turn out to be numbered. A nested list goes inside the last item's "<li>" (its content); before
// any item of its level it stands on its own, without "<li>".
std::size_t renderList(Lines lines, std::size_t index, std::size_t indent, std::string& out)
{
    struct Level {
        std::size_t indent;
        std::size_t tagOffset;
        bool typeKnown = false;
        bool ordered = false;
        bool itemOpen = false;
    };
    std::vector<Level> levels;
    const auto open = [&](std::size_t levelIndent) {
        levels.push_back({levelIndent, out.size()});
        out += "<ul>";
    };
    open(indent);

    // A line that ends nested levels is looked at again by each enclosing level.
    std::size_t markerIndex = static_cast<std::size_t>(-1);
    bool isItem = false;
    ListMarker marker;
    while (!levels.empty()) {
        if (markerIndex != index) {
            markerIndex = index;
            const auto found = index < lines.size() ? listMarker(lines[index]) : std::nullopt;
            isItem = found.has_value();
            marker = found.value_or(ListMarker{});
        }
        Level& level = levels.back();
        const std::size_t itemIndent = marker.indent;
        const bool ordered = marker.ordered;
        if (!isItem || itemIndent < level.indent ||
            (itemIndent == level.indent && level.typeKnown && level.ordered != ordered)) {
            if (level.itemOpen)
                out += "</li>";
            if (level.ordered) {
                out[level.tagOffset + 1] = 'o';
                out += "</ol>";
            } else {
                out += "</ul>";
            }
            levels.pop_back();
            continue;
        }
        if (itemIndent > level.indent) {
            open(itemIndent);
            continue;
        }
        if (level.itemOpen)
            out += "</li>";
        out += "<li>";
        appendInline(out, marker.content);
        level.itemOpen = true;
        level.typeKnown = true;
        level.ordered = ordered;
        ++index;
    }
    return index;
}

void paragraphInline(Lines lines, std::size_t begin, std::size_t end, std::string& out)
{
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin)
            out += ' ';
        appendInline(out, text::trimSpaces(lines[i]));
        if (i + 1 < end && endsWith(lines[i], "  "))
            out += "<br>";
    }
}

bool endsParagraph(Lines lines, std::size_t index)
{
    const std::string_view line = lines[index];
    const std::string_view t = text::trimSpaces(line);
    return t.empty() || isFence(t) || beginsWith(t, ">") || heading(t) || matchesHorizontalRule(t) ||
           listMarker(line) || startsTable(lines, index, t);
}

void fencedCode(Lines lines, std::size_t& index, std::string_view fence, std::string& out)
{
    out += "<pre><code>";
    for (std::size_t first = ++index; index < lines.size(); ++index) {
        if (beginsWith(text::trimSpaces(lines[index]), fence)) {
            ++index;
            break;
        }
        if (index > first)
            out += '\n';
        appendEscaped(out, lines[index]);
    }
    out += "</code></pre>";
}

} // namespace

// Block quotes nest the pass; the nesting runs on an explicit stack of quote levels, so that a
// line of thousands of ">" neither exhausts the call stack nor copies its text. The lines of all
// open levels, without their ">", are views in one pool, each level's after its parent's.
void appendBlocks(const std::vector<std::string_view>& lines, std::string& out,
                  std::vector<std::size_t>* blockEnds)
{
    struct Level {
        std::size_t begin; // the level's lines in the pool
        std::size_t end;
        std::size_t index = 0;
        bool wroteBlock = false;
    };
    std::vector<std::string_view> pool;
    std::vector<Level> quotes;
    std::size_t topIndex = 0;
    bool topWroteBlock = false;

    while (true) {
        const bool top = quotes.empty();
        const Lines current =
            top ? Lines(lines)
                : Lines(pool).subspan(quotes.back().begin, quotes.back().end - quotes.back().begin);
        std::size_t& i = top ? topIndex : quotes.back().index;
        bool& wroteBlock = top ? topWroteBlock : quotes.back().wroteBlock;
        if (i >= current.size()) {
            if (top)
                break;
            out += "</blockquote>";
            pool.resize(quotes.back().begin);
            quotes.pop_back();
            if (quotes.empty() && blockEnds)
                blockEnds->push_back(out.size());
            continue;
        }
        const std::string_view line = current[i];
        const std::string_view t = text::trimSpaces(line);
        if (t.empty()) {
            ++i;
            continue;
        }
        if (wroteBlock)
            out += '\n';
        wroteBlock = true;

        if (isFence(t)) {
            fencedCode(current, i, t.substr(0, 3), out);
        } else if (const auto found = heading(t)) {
            const char level = static_cast<char>('0' + found->level);
            out += "<h";
            out += level;
            out += '>';
            appendInline(out, withoutClosingHashes(found->text));
            out += "</h";
            out += level;
            out += '>';
            ++i;
        } else if (matchesHorizontalRule(t)) {
            out += "<hr>";
            ++i;
        } else if (startsTable(current, i, t)) {
            std::size_t end = i + 2;
            while (end < current.size() && beginsWith(text::trimSpaces(current[end]), "|"))
                ++end;
            table(current, i, end, out);
            i = end;
        } else if (beginsWith(t, ">")) {
            std::size_t end = i;
            while (end < current.size() && beginsWith(text::trimSpaces(current[end]), ">"))
                ++end;
            // Read by index: growing the pool may move the lines `current` shows.
            const std::size_t base = top ? 0 : quotes.back().begin;
            const std::size_t begin = pool.size();
            for (std::size_t quoted = i; quoted < end; ++quoted) {
                std::string_view inner =
                    text::trimSpaces(top ? lines[quoted] : pool[base + quoted]).substr(1);
                if (beginsWith(inner, " "))
                    inner.remove_prefix(1);
                pool.push_back(inner);
            }
            i = end;
            out += "<blockquote>";
            quotes.push_back({begin, pool.size()});
            continue; // the block ends when its level is done
        } else if (const auto marker = listMarker(line)) {
            i = renderList(current, i, marker->indent, out);
        } else {
            std::size_t end = i + 1;
            while (end < current.size() && !endsParagraph(current, end))
                ++end;
            out += "<p>";
            paragraphInline(current, i, end, out);
            out += "</p>";
            i = end;
        }
        if (quotes.empty() && blockEnds)
            blockEnds->push_back(out.size());
    }
}

} // namespace brimla::markdown
