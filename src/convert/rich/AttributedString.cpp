/*
 * Holds rich text as one UTF-8 string plus runs that append() keeps sorted and gap-free from
 * offset 0. Queries over it give paragraph ranges, the runs cut to a range, the paragraph style at
 * an offset, and UTF-16 lengths. describe walks the paragraphs, then each paragraph's runs, and
 * prints one line per paragraph. It numbers list and table objects in order of first appearance,
 * and uses quoted and formatNumber to render run text and point sizes.
 */
#include "convert/rich/AttributedString.h"

#include "base/Text.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace brimla::rich {
namespace {

bool sameAttributes(const RunAttributes& a, const RunAttributes& b)
{
    return a.font == b.font && a.link == b.link && a.strikethrough == b.strikethrough &&
           a.paragraphStyle == b.paragraphStyle;
}

constexpr std::string_view paragraphSeparator = "\u2029";

std::string formatNumber(double value)
{
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 12 prints as "12" and 10.5 as
    // "10.5".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Quotes, backslashes, TAB, LF and CR are escaped. U+2028 and U+FFFC are also escaped, so
        // invisible line breaks and object placeholders show in the description. Every other
        // scalar is re-encoded as it was decoded.
        const char32_t c = text::decodeUTF8(text, offset);
        switch (c) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\u2028':
            out += "\\u2028";
            break;
        case U'\uFFFC':
            out += "\\ufffc";
            break;
        default:
            text::appendUTF8(out, c);
        }
    }
    return out + "\"";
}

} // namespace

void AttributedString::append(std::string_view text, const RunAttributes& attributes)
{
    // Empty text is dropped, so no run is ever empty.
    if (text.empty())
        return;
    const std::size_t begin = m_text.size();
    m_text.append(text);
    // Each new run starts at the old end of the string, so runs stay sorted and contiguous, which
    // the binary searches below rely on. Paragraph styles match only when they are the same
    // object.
    if (!m_runs.empty() && sameAttributes(m_runs.back().attributes, attributes)) {
        m_runs.back().end = m_text.size();
        return;
    }
    m_runs.push_back(Run{begin, m_text.size(), attributes});
}

std::vector<ParagraphRange> AttributedString::paragraphs() const
{
    // One forward scan: LF, or the lead byte of U+2029 (E2 80 A9) followed by its other two bytes.
    std::vector<ParagraphRange> result;
    std::size_t begin = 0;
    std::size_t at = 0;
    while (begin < m_text.size()) {
        at = m_text.find_first_of("\n\xE2", at);
        // No terminator is left, so the rest is a final paragraph that ends at the string's end. A
        // string ending in LF stops at the loop condition instead: "a\n" gives only {0, 1, 2}.
        if (at == std::string::npos) {
            result.push_back({begin, m_text.size(), m_text.size()});
            break;
        }
        std::size_t length = 0;
        if (m_text[at] == '\n')
            length = 1;
        else if (m_text.compare(at, paragraphSeparator.size(), paragraphSeparator) == 0)
            length = paragraphSeparator.size();
        // E2 also leads U+2028 (E2 80 A8), which does not end a paragraph. Stepping one byte
        // resumes the search inside that sequence, whose continuation bytes are never LF or E2.
        if (length == 0) {
            ++at; // another character that starts with E2
            continue;
        }
        result.push_back({begin, at, at + length});
        begin = at = at + length;
    }
    return result;
}

std::vector<Run> AttributedString::runs(std::size_t begin, std::size_t end) const
{
    std::vector<Run> result;
    // Finds the first run that ends after begin. For example, runs [0,5) and [5,9) with runs(3, 7)
    // give [3,5) and [5,7).
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), begin,
                               [](std::size_t offset, const Run& run) { return offset < run.end; });
    for (; it != m_runs.end() && it->begin < end; ++it) {
        Run cut = *it;
        cut.begin = std::max(cut.begin, begin);
        cut.end = std::min(cut.end, end);
        if (cut.begin < cut.end)
            result.push_back(std::move(cut));
    }
    return result;
}

std::shared_ptr<const ParagraphStyle> AttributedString::paragraphStyleAt(std::size_t offset) const
{
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
                               [](std::size_t value, const Run& run) { return value < run.end; });
    // This is null at or past the text's end, where no run ends after offset, and also when the
    // run there has no paragraph style.
    if (it == m_runs.end() || it->begin > offset)
        return nullptr;
    return it->attributes.paragraphStyle;
}

std::size_t AttributedString::utf16Length(std::size_t begin, std::size_t end) const
{
    std::size_t units = 0;
    // substr throws std::out_of_range if begin is past the string's end.
    const std::string_view text = std::string_view(m_text).substr(begin, end - begin);
    std::size_t offset = 0;
    while (offset < text.size())
        units += text::decodeUTF8(text, offset) > 0xFFFF ? 2 : 1;
    return units;
}

bool sameFont(const std::optional<Font>& a, const std::optional<Font>& b)
{
    return a == b;
}

std::string describe(const AttributedString& text)
{
    // The numbering is local to each call, so the first list met is 1 in every description.
    std::map<const TextList*, int> listNumbers;
    std::map<const TextTable*, int> tableNumbers;
    const auto number = [](auto& numbers, const auto* object) {
        // emplace leaves an existing entry alone, so an object keeps its first number; a new
        // object gets one more than the count so far.
        auto [it, inserted] = numbers.emplace(object, static_cast<int>(numbers.size()) + 1);
        return it->second;
    };

    std::string out;
    for (const ParagraphRange& paragraph : text.paragraphs()) {
        out += "P";
        // An empty paragraph still has the style of the run that holds its separator.
        const auto style = text.paragraphStyleAt(paragraph.begin < paragraph.end
                                                     ? paragraph.begin
                                                     : std::min(paragraph.begin, paragraph.nextBegin - 1));
        if (style && !style->textLists.empty()) {
            out += " lists=[";
            for (std::size_t i = 0; i < style->textLists.size(); ++i) {
                const TextList* list = style->textLists[i].get();
                out += (i ? "," : "") + std::to_string(number(listNumbers, list)) + ":" + list->markerFormat;
                // The start number is printed after an @ only when it is not 1.
                if (list->startingItemNumber != 1)
                    out += "@" + std::to_string(list->startingItemNumber);
            }
            out += "]";
        }
        if (style) {
            for (const TableCellBlock& block : style->textBlocks) {
                out += " cell=[t" + std::to_string(number(tableNumbers, block.table.get())) + " r" +
                       std::to_string(block.startingRow) + " c" + std::to_string(block.startingColumn) + "/" +
                       std::to_string(block.table ? block.table->numberOfColumns : 0);
                if (block.rowSpan != 1 || block.columnSpan != 1)
                    out += " span=" + std::to_string(block.rowSpan) + "x" + std::to_string(block.columnSpan);
                out += "]";
            }
        }
        for (const Run& run : text.runs(paragraph.begin, paragraph.end)) {
            out +=
                " | " + quoted(std::string_view(text.string()).substr(run.begin, run.end - run.begin)) + "{";
            // Flags print in a fixed order (b, i, mono, strike, link, size, family) and are joined
            // by spaces, so equal formatting yields equal text.
            std::vector<std::string> flags;
            const RunAttributes& attributes = run.attributes;
            if (attributes.font) {
                if (attributes.font->bold)
                    flags.emplace_back("b");
                if (attributes.font->italic)
                    flags.emplace_back("i");
                if (attributes.font->monospace)
                    flags.emplace_back("mono");
            }
            if (attributes.strikethrough)
                flags.emplace_back("strike");
            if (attributes.link)
                flags.push_back("link=" + *attributes.link);
            // Size and family appear only for runs that carry a font; a run without one prints
            // empty braces.
            if (attributes.font) {
                flags.push_back("size=" + formatNumber(attributes.font->pointSize));
                if (!attributes.font->family.empty())
                    flags.push_back("family=" + attributes.font->family);
            }
            for (std::size_t i = 0; i < flags.size(); ++i)
                out += (i ? " " : "") + flags[i];
            out += "}";
        }
        out += "\n";
    }
    return out;
}

} // namespace brimla::rich
