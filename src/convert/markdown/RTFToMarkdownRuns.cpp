// Reading one paragraph of rich text: its runs, its plain text, whether it is a heading, and its
// inline Markdown.

#include "base/Text.h"
#include "convert/markdown/RTFToMarkdownDetail.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace brimla::rtf_to_markdown_detail {

namespace {

constexpr double defaultBodySize = 12.0;
constexpr std::size_t maxHeadingCharacters = 200;

constexpr std::string_view objectReplacement = "\uFFFC";
constexpr std::string_view lineSeparator = "\u2028";
constexpr std::string_view hardBreak = "  \n";

std::string_view slice(const rich::AttributedString& text, std::size_t begin, std::size_t end)
{
    return std::string_view(text.string()).substr(begin, end - begin);
}

std::string cleaned(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    std::size_t done = 0; // raw[done, i) is copied unchanged
    for (std::size_t i = 0; i < raw.size();) {
        // Only LF and the lead byte of U+FFFC or U+2028 can start something to change.
        const char c = raw[i];
        if (c != '\n' && c != '\xEF' && c != '\xE2') {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::string_view replacement;
        if (c == '\n') {
            length = 1;
        } else if (raw.substr(i, objectReplacement.size()) == objectReplacement) {
            length = objectReplacement.size();
        } else if (raw.substr(i, lineSeparator.size()) == lineSeparator) {
            length = lineSeparator.size();
            replacement = hardBreak;
        } else {
            ++i;
            continue;
        }
        out.append(raw, done, i - done);
        out += replacement;
        i += length;
        done = i;
    }
    out.append(raw, done);
    return out;
}

RunStyle styleOf(const rich::RunAttributes& attributes)
{
    RunStyle style;
    if (attributes.font) {
        style.bold = attributes.font->bold;
        style.italic = attributes.font->italic;
        style.mono = attributes.font->monospace;
    }
    style.link = attributes.link;
    style.strike = attributes.strikethrough != 0;
    return style;
}

bool longerThan(std::string_view text, std::size_t characters)
{
    // A character takes at least one byte, so short text needs no count; and ASCII other than CR
    // (which joins a following LF) is one character a byte.
    if (text.size() <= characters)
        return false;
    const std::string_view head = text.substr(0, characters + 1);
    if (std::all_of(head.begin(), head.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }))
        return true;
    return text::graphemePrefix(text, characters).size() < text.size();
}

std::size_t leadingSpaces(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? text.size() : first;
}

std::size_t trailingSpaces(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

} // namespace

double bodySize(const rich::AttributedString& text)
{
    std::map<double, std::size_t> unitsBySize;
    for (const rich::Run& run : text.runs()) {
        // A size that is not a number says nothing about the body.
        if (!run.attributes.font || !std::isfinite(run.attributes.font->pointSize))
            continue;
        unitsBySize[std::round(run.attributes.font->pointSize)] += text.utf16Length(run.begin, run.end);
    }
    // On a tie the smallest size wins (the map is ordered): of two sizes covering as much text, the
    // larger is the likelier heading.
    double body = defaultBodySize;
    std::size_t most = 0;
    for (const auto& [size, units] : unitsBySize) {
        if (units > most) {
            most = units;
            body = size;
        }
    }
    return body;
}

std::vector<StyledRun> runs(const rich::AttributedString& text, std::size_t begin, std::size_t end)
{
    std::vector<StyledRun> result;
    for (const rich::Run& run : text.runs(begin, end)) {
        std::string runText = cleaned(slice(text, run.begin, run.end));
        if (runText.empty())
            continue;
        RunStyle style = styleOf(run.attributes);
        if (!result.empty() && result.back().style == style)
            result.back().text += runText;
        else
            result.push_back({std::move(runText), std::move(style)});
    }
    return result;
}

std::string plainText(const std::vector<StyledRun>& runs)
{
    std::string joined;
    for (const StyledRun& run : runs)
        joined += run.text;
    return std::string(text::trimSpacesAndNewlines(joined));
}

bool isAllBold(const std::vector<StyledRun>& runs)
{
    bool anyVisible = false;
    for (const StyledRun& run : runs) {
        if (text::trimSpacesAndNewlines(run.text).empty())
            continue;
        if (!run.style.bold)
            return false;
        anyVisible = true;
    }
    return anyVisible;
}

std::optional<int> headingLevel(const rich::AttributedString& text, std::size_t begin, std::size_t end,
                                const std::vector<StyledRun>& runs, double bodySize)
{
    const std::string plain = plainText(runs);
    if (plain.empty() || longerThan(plain, maxHeadingCharacters))
        return std::nullopt;

    // Visible text without a font has no size: it makes the paragraph not all bold, and when no
    // visible text has a font there is no smallest size, so no heading.
    std::optional<double> minSize;
    bool allBold = true;
    for (const rich::Run& run : text.runs(begin, end)) {
        if (text::trimSpacesAndNewlines(slice(text, run.begin, run.end)).empty())
            continue;
        const std::optional<rich::Font>& font = run.attributes.font;
        if (!font) {
            allBold = false;
            continue;
        }
        minSize = minSize ? std::min(*minSize, font->pointSize) : font->pointSize;
        allBold = allBold && font->bold;
    }
    if (!minSize || !(bodySize > 0))
        return std::nullopt;
    const double ratio = *minSize / bodySize;
    if (ratio >= 1.8)
        return 1;
    if (ratio >= 1.4)
        return 2;
    if (ratio >= 1.15 && allBold)
        return 3;
    return std::nullopt;
}

std::string inlineMarkdown(const std::vector<StyledRun>& runs)
{
    std::string out;
    for (const StyledRun& run : runs) {
        const std::string_view core = text::trimSpaces(run.text);
        if (core.empty()) {
            out += run.text;
            continue;
        }
        const RunStyle& style = run.style;
        std::string styled;
        if (style.mono) {
            styled = "`" + std::string(core) + "`";
        } else {
            styled = core;
            if (style.bold)
                styled = "**" + styled + "**";
            if (style.italic)
                styled = "*" + styled + "*";
            if (style.strike)
                styled = "~~" + styled + "~~";
        }
        if (style.link && !style.link->empty()) {
            if (*style.link != core)
                styled = "[" + styled + "](" + *style.link + ")";
            else
                styled = "<" + *style.link + ">";
        }
        out.append(leadingSpaces(run.text), ' ');
        out += styled;
        out.append(trailingSpaces(run.text), ' ');
    }
    return std::string(text::trimSpacesAndNewlines(out));
}

} // namespace brimla::rtf_to_markdown_detail
