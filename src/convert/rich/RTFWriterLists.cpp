/*
 * Writes the list table and list override table of an RTF document for the writer. The constructor
 * walks the paragraphs once and groups them by their outermost text list, keeping for each nesting
 * depth the first list seen there. append() then writes one \list per group, with a level for each
 * depth used, followed by one \listoverride per group. Paragraphs name their list through
 * overrideNumber(), so they must use the same writer object whose tables were appended.
 */
#include "convert/rich/RTFWriterLists.h"

#include "convert/rich/ListMarkers.h"
#include "convert/rich/RTFWriterText.h"

#include <algorithm>
#include <cstdio>

namespace brimla::rich {
namespace {

// \levelnfc numbers.
int numberFormat(MarkerKind kind)
{
    // Maps a parsed marker kind to the number written after \levelnfc and \levelnfcn.
    switch (kind) {
    case MarkerKind::decimal:
        return 0;
    case MarkerKind::upperRoman:
        return 1;
    case MarkerKind::lowerRoman:
        return 2;
    case MarkerKind::upperAlpha:
        return 3;
    case MarkerKind::lowerAlpha:
        return 4;
    case MarkerKind::bullet:
        break;
    }
    // Bullets leave the switch here, as does any kind the switch does not list, and all of them
    // get 23.
    return 23;
}

// Writes one byte as an RTF hex escape. Values past 255 are clamped, so 300 is written as \'ff and
// can never spill into a fourth hex digit.
std::string hexByte(std::size_t value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\'%02x", static_cast<unsigned>(std::min<std::size_t>(value, 255)));
    return buffer;
}

// Counts code points by counting every byte that is not a UTF-8 continuation byte (10xxxxxx). For
// example, "•" is three bytes, E2 80 A2, and counts as 1.
std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A level with no list of its own: bullets that change with depth, as the HTML importer makes them.
std::string defaultFormat(int level)
{
    static constexpr std::array<const char*, 3> formats = {"{disc}", "{circle}", "{square}"};
    // Depth 0 gets a disc and depth 1 a circle; depth 2 and every deeper level get a square.
    return formats[static_cast<std::size_t>(std::min(level, 2))];
}

void appendLevel(std::string& out, int level, const TextList* list)
{
    const std::string markerFormat = list ? list->markerFormat : defaultFormat(level);
    const MarkerFormat format = parseMarkerFormat(markerFormat);
    const int nfc = numberFormat(format.kind);
    const int start = list ? list->startingItemNumber : 1;
    // Each level is indented 720 twips deeper than the last, so level 0 sits at 720 and level 2 at
    // 2160. The \fi-360 written below hangs the marker 360 twips to the left of that.
    const int indent = 720 * (level + 1);

    out += "{\\listlevel\\levelnfc" + std::to_string(nfc) + "\\levelnfcn" + std::to_string(nfc) +
           "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" + std::to_string(start) +
           "\\levelspace360\\levelindent0";
    // The text system's own notation, which readers that know it take as the format itself.
    out += "{\\*\\levelmarker ";
    appendRTFText(out, markerFormat);
    out += "}";
    // The level text: its length, then the characters, with the level's number as a placeholder
    // byte (the level index) whose position \levelnumbers gives.
    out += "{\\leveltext\\leveltemplateid" + std::to_string(level + 1);
    if (format.kind == MarkerKind::bullet) {
        out += hexByte(characterCount(format.bullet));
        appendRTFText(out, format.bullet);
        out += ";}{\\levelnumbers;}";
    } else {
        // The length byte counts the prefix, one placeholder and the suffix. For prefix "" and
        // suffix "." at level 0, this writes \'02, then \'00 and ".", and then \levelnumbers\'01,
        // which marks the placeholder as character 1.
        out += hexByte(characterCount(format.prefix) + 1 + characterCount(format.suffix));
        appendRTFText(out, format.prefix);
        out += hexByte(static_cast<std::size_t>(level));
        appendRTFText(out, format.suffix);
        out += ";}{\\levelnumbers" + hexByte(characterCount(format.prefix) + 1) + ";}";
    }
    out += "\\fi-360\\li" + std::to_string(indent) + "\\lin" + std::to_string(indent) + " }";
}

} // namespace

RTFListTableWriter::RTFListTableWriter(const AttributedString& text)
{
    // Only the style at each paragraph's first character is consulted, so a paragraph counts as a
    // list item only when it starts with one.
    for (const ParagraphRange& paragraph : text.paragraphs()) {
        const auto style = text.paragraphStyleAt(paragraph.begin);
        if (!style || style->textLists.empty())
            continue;
        const TextList* root = style->textLists.front().get();
        // A root seen for the first time gets the next free index (the current size), which keeps
        // m_lists in the order lists first appear.
        const auto [found, inserted] = m_numbers.emplace(root, m_lists.size());
        if (inserted)
            m_lists.push_back(List{});
        List& list = m_lists[found->second];
        // Nesting deeper than maxLevels is cut off here. Those paragraphs still share their root's
        // list, but no level past the ninth is defined.
        const std::size_t depth = std::min<std::size_t>(style->textLists.size(), maxLevels);
        list.levelCount = std::max(list.levelCount, depth);
        for (std::size_t level = 0; level < depth; ++level) {
            // Only an empty slot is filled, so the first list met at a depth decides that level's
            // format for the whole root list.
            if (!list.levels[level])
                list.levels[level] = style->textLists[level].get();
        }
    }
}

int RTFListTableWriter::overrideNumber(const ParagraphStyle& style) const
{
    if (style.textLists.empty())
        return 0;
    const auto found = m_numbers.find(style.textLists.front().get());
    // The \ls numbers count from 1, so index 0 is written as \ls1. A root that the constructor
    // never saw gives 0, just like no list at all.
    return found == m_numbers.end() ? 0 : static_cast<int>(found->second + 1);
}

void RTFListTableWriter::append(std::string& out) const
{
    if (m_lists.empty())
        return;
    out += "{\\*\\listtable";
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        // Template id and list id both use i + 1, the same number that overrideNumber() returns
        // for this list.
        out += "\n{\\list\\listtemplateid" + std::to_string(i + 1) + "\\listhybrid";
        // Only the levels in use: a text of many short lists would otherwise grow by nine level
        // definitions per list.
        for (std::size_t level = 0; level < m_lists[i].levelCount; ++level)
            appendLevel(out, static_cast<int>(level), m_lists[i].levels[level]);
        out += "{\\listname ;}\\listid" + std::to_string(i + 1) + "}";
    }
    // Each list gets one override with the same number, so \lsN leads through \listidN to the Nth
    // list.
    out += "}\n{\\*\\listoverridetable";
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        out += "{\\listoverride\\listid" + std::to_string(i + 1) + "\\listoverridecount0\\ls" +
               std::to_string(i + 1) + "}";
    out += "}\n";
}

} // namespace brimla::rich
