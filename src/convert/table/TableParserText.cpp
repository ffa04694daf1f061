// Plain text: the order of attempts, Markdown pipe tables and key-value lines.

#include "base/Text.h"
#include "convert/table/TableParserDetail.h"

namespace brimla {

using namespace table_parser_detail;

namespace {

bool contains(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

// Replaces CR LF by LF, then every other CR by LF.
void unifyLineBreaks(std::string& text)
{
    if (!contains(text, '\r'))
        return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            text[out++] = (i + 1 < text.size() && text[i + 1] == '\n') ? text[++i] : '\n';
        else
            text[out++] = text[i];
    }
    text.resize(out);
}

// True when something other than spaces and newlines is left after trimming.
bool hasContent(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (!text::isSpaceOrNewline(text::decodeUTF8(text, offset)))
            return true;
    }
    return false;
}

// Whether the first or last character of the text is exactly the given ASCII character (a
// character, so a pipe carrying a combining mark is not a pipe).
bool firstCharacterIs(std::string_view text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    std::vector<std::size_t> ends;
    characterEnds(text, ends);
    return ends.front() == 1;
}

bool lastCharacterIs(std::string_view text, char c)
{
    if (text.empty() || text.back() != c)
        return false;
    std::vector<std::size_t> ends;
    characterEnds(text, ends);
    return ends.size() == 1 ? text.size() == 1 : ends[ends.size() - 2] == text.size() - 1;
}

} // namespace

std::optional<ParsedTable> TableParser::parse(std::string_view input)
{
    if (input.size() > maxTextBytes)
        return std::nullopt;
    // Ill-formed UTF-8 reads as U+FFFD; that can only make the text longer, so the size is checked
    // again on the text that is examined.
    std::string text = text::isValidUTF8(input) ? std::string(input) : text::toValidUTF8(input);
    if (text.size() > maxTextBytes)
        return std::nullopt;
    unifyLineBreaks(text);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    if (!hasContent(text))
        return std::nullopt;

    for (auto detector : {parseMarkdown, parseTSV, parseCSV, parseFixedWidth, parseKeyValue}) {
        if (std::optional<ParsedTable> table = detector(text))
            return table;
    }
    return std::nullopt;
}

namespace table_parser_detail {

Row splitPipes(std::string_view line)
{
    Row cells;
    std::string cell;
    std::vector<std::size_t> ends;
    characterEnds(line, ends);
    std::size_t start = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const std::string_view character = line.substr(start, ends[k] - start);
        if (character == "\\" && k + 1 < ends.size() && line.substr(ends[k], ends[k + 1] - ends[k]) == "|") {
            cell += '|';
            ++k;
        } else if (character == "|") {
            cells.push_back(std::move(cell));
            cell.clear();
        } else {
            cell.append(character);
        }
        start = ends[k];
    }
    cells.push_back(std::move(cell));

    const std::string_view trimmed = text::trimSpaces(line);
    if (firstCharacterIs(trimmed, '|') && !cells.empty())
        cells.erase(cells.begin());
    if (lastCharacterIs(trimmed, '|') && !cells.empty())
        cells.pop_back();
    for (std::string& each : cells)
        each = std::string(text::trimSpaces(each));
    return cells;
}

std::optional<ParsedTable> parseMarkdown(std::string_view text)
{
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.size() < 2)
        return std::nullopt;
    // "Contains" is a byte test: a pipe that carries a combining mark still counts here, though
    // splitPipes, which works on characters, does not split at it.
    std::size_t separator = 0;
    for (std::size_t i = 1; i < lines.size() && separator == 0; ++i) {
        if (contains(lines[i - 1], '|') && contains(lines[i], '|') && isSeparatorLine(lines[i]))
            separator = i;
    }
    if (separator == 0)
        return std::nullopt;

    Grid rows;
    rows.push_back(splitPipes(lines[separator - 1]));
    for (std::size_t i = separator + 1; i < lines.size() && contains(lines[i], '|'); ++i)
        rows.push_back(splitPipes(lines[i]));
    return TableParser::finish(std::move(rows), true, ParsedTable::Source::markdown);
}

std::optional<ParsedTable> parseKeyValue(std::string_view text)
{
    std::vector<std::string_view> kept;
    for (std::string_view line : splitLines(text)) {
        if (!text::trimSpaces(line).empty())
            kept.push_back(line);
    }
    if (kept.size() < 3)
        return std::nullopt;

    const double needed = 0.8 * static_cast<double>(kept.size());
    std::vector<std::string> keys;
    Row values;
    std::size_t misses = 0;
    for (std::string_view line : kept) {
        if (const std::optional<KeyValueLine> match = keyValueLine(line)) {
            keys.push_back(TableParser::normalizeCell(match->key));
            values.push_back(TableParser::normalizeCell(match->value));
        } else if (static_cast<double>(kept.size() - ++misses) < needed) {
            return std::nullopt; // too many lines already fail: prose gives up early
        }
    }
    if (keys.size() < 3 || static_cast<double>(keys.size()) < needed)
        return std::nullopt;
    return ParsedTable(std::move(keys), {std::move(values)}, ParsedTable::Source::keyValue);
}

} // namespace table_parser_detail

} // namespace brimla
