/*
 * Buffers one paragraph at a time and turns it into styled runs of an attributed string.
 * appendText and the marker calls fill the buffer; endParagraph, breakParagraph, endCell, endRow
 * and finish each pass the paragraph properties in effect at that moment to flush. flush builds
 * the list path and table placement, gets a shared paragraph style, and appends the marker, the
 * text segments and an optional newline. List numbering state, per \ls number and for old-style
 * lists, lasts across paragraphs, as do the cached last style and the run attributes cached per
 * character format. finish comes last: it closes open tables and moves the result out.
 */
#include "convert/rich/RTFDocumentBuilder.h"

#include "base/Text.h"
#include "convert/rich/RTFFontTable.h"
#include "convert/rich/RTFListTable.h"

#include <climits>

namespace brimla::rich {
namespace {

// Counter value of a level that has had no item since it was last reset; the next item there takes
// the list's starting number instead of adding one.
constexpr int notStarted = INT_MIN;
// Formats met so far, kept for reuse; garbage input could make each one new.
constexpr std::size_t maxCachedFormats = 4096;
// Caps the buffered marker text; the check comes before the append, so one append can still take
// it past this size.
constexpr std::size_t maxMarkerText = 1000;

// Block lists match when they have the same length and each pair agrees on table, starting row and
// column, and spans; other fields of a block are not compared.
bool sameBlocks(const std::vector<TableCellBlock>& a, const std::vector<TableCellBlock>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TableCellBlock& x, const TableCellBlock& y) {
                          return x.table == y.table && x.startingRow == y.startingRow &&
                                 x.startingColumn == y.startingColumn && x.rowSpan == y.rowSpan &&
                                 x.columnSpan == y.columnSpan;
                      });
}

} // namespace

RTFDocumentBuilder::RTFDocumentBuilder(const RTFFontTable& fonts, RTFListTable& lists)
    : m_fonts(fonts), m_lists(lists)
{
}

// Only a target equal to the last one added is merged, so "a", "a", "b", "a" get indices 0, 0, 1,
// 2. The index is what RTFCharacterFormat::link holds and attributes looks up.
int RTFDocumentBuilder::addLink(std::string target)
{
    if (m_links.empty() || m_links.back() != target)
        m_links.push_back(std::move(target));
    return static_cast<int>(m_links.size()) - 1;
}

// Indices are handed out in order and never reused; RTFParagraphFormat::oldList refers to a format
// by this index.
int RTFDocumentBuilder::addOldListFormat(RTFOldListFormat format)
{
    m_oldListFormats.push_back(std::move(format));
    return static_cast<int>(m_oldListFormats.size()) - 1;
}

void RTFDocumentBuilder::appendText(std::string_view utf8, const RTFCharacterFormat& format)
{
    if (utf8.empty())
        return;
    m_text.append(utf8);
    // Segments record only their end offset in m_text, and a run in the previous segment's format
    // extends it: "ab" then "c" in one format give a single segment ending at 3.
    if (!m_segments.empty() && m_segments.back().format == format)
        m_segments.back().end = m_text.size();
    else
        m_segments.push_back(Segment{m_text.size(), format});
}

// A new marker group replaces any earlier marker text of the same paragraph; the flag stays set
// until flush even if no text follows.
void RTFDocumentBuilder::beginMarker(const RTFCharacterFormat& format)
{
    m_hasMarker = true;
    m_markerText.clear();
    m_markerFormat = format;
}

void RTFDocumentBuilder::appendMarkerText(std::string_view utf8)
{
    if (m_markerText.size() < maxMarkerText)
        m_markerText.append(utf8);
}

void RTFDocumentBuilder::endParagraph(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format)
{
    // Always flushes, so an empty \par still yields an empty paragraph with its newline.
    flush(paragraph, paragraph.tableDepth(), &format);
}

void RTFDocumentBuilder::breakParagraph(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format)
{
    if (!paragraphIsEmpty())
        flush(paragraph, paragraph.tableDepth(), &format);
}

void RTFDocumentBuilder::endCell(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format,
                                 bool nested)
{
    // A cell ends even when the paragraph forgot \intbl; \nestcell always ends a nested one.
    const int depth = std::max(nested ? 2 : 1, paragraph.tableDepth());
    // The cell's last paragraph is flushed even when empty, so an empty cell still gets a
    // paragraph before the tables close the cell at that depth.
    flush(paragraph, depth, &format);
    m_tables.endCell(depth);
}

void RTFDocumentBuilder::endRow(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format,
                                bool nested)
{
    const int depth = std::max(nested ? 2 : 1, paragraph.tableDepth());
    // Text after a row's last \cell becomes a paragraph only when something is buffered.
    if (!paragraphIsEmpty())
        flush(paragraph, depth, &format);
    m_tables.endRow(depth);
}

AttributedString RTFDocumentBuilder::finish(const RTFParagraphFormat& paragraph)
{
    if (!paragraphIsEmpty())
        flush(paragraph, paragraph.tableDepth(), nullptr);
    m_tables.endAll();
    return std::move(m_result);
}

void RTFDocumentBuilder::flush(const RTFParagraphFormat& paragraph, int tableDepth,
                               const RTFCharacterFormat* separator)
{
    std::string marker;
    // listPath also advances the list's item counter, so it runs once per flushed paragraph,
    // including one dropped below.
    auto lists = listPath(paragraph, marker);
    // The text system keeps a list item's marker in the text, between tabs. Ours is rendered from
    // the list, whatever symbol font the writer used; outside a known list the writer's stays.
    std::string markerText;
    if (m_hasMarker) {
        // Inside a list the marker rendered from the level's format is used, otherwise the
        // writer's own text, trimmed; a writer's "1." becomes "\t1.\t", and an empty marker adds
        // no tabs.
        const std::string_view written = lists.empty() ? text::trimSpaces(m_markerText) : marker;
        if (!written.empty())
            markerText = "\t" + std::string(written) + "\t";
    }

    auto placement = m_tables.place(tableDepth);
    // An empty paragraph whose cell placement is merged away is dropped, marker included, and gets
    // no separator.
    if (placement.mergedAway && m_text.empty()) {
        m_text.clear();
        m_segments.clear();
        m_hasMarker = false;
        return;
    }
    // leftIndent is in twips, 20 to a point: \li720 gives a head indent of 36.
    const auto paragraphStyle =
        style(std::move(lists), std::move(placement.blocks), paragraph.leftIndent / 20.0);
    if (paragraphStyle && !paragraphStyle->textBlocks.empty())
        m_tables.noteCellStyle(paragraphStyle);

    // Every run of the paragraph, marker and newline included, carries the same paragraph style
    // pointer.
    const auto append = [&](std::string_view text, const RTFCharacterFormat& format) {
        RunAttributes runAttributes = attributes(format);
        runAttributes.paragraphStyle = paragraphStyle;
        m_result.append(text, runAttributes);
    };
    if (!markerText.empty())
        append(markerText, m_markerFormat);
    std::size_t begin = 0;
    for (const Segment& segment : m_segments) {
        // Each segment spans from the previous segment's end to its own; ends 3 and 5 give the
        // runs [0,3) and [3,5).
        append(std::string_view(m_text).substr(begin, segment.end - begin), segment.format);
        begin = segment.end;
    }
    if (separator)
        append("\n", *separator);

    m_text.clear();
    m_segments.clear();
    m_hasMarker = false;
}

std::vector<std::shared_ptr<const TextList>> RTFDocumentBuilder::listPath(const RTFParagraphFormat& paragraph,
                                                                          std::string& marker)
{
    ListState* state = nullptr;
    // A \ls number unknown to the list table leaves state null, which falls back to an old-style
    // list or to no list.
    if (paragraph.listNumber > 0) {
        if (const auto it = m_listStates.find(paragraph.listNumber); it != m_listStates.end()) {
            state = &it->second;
        } else if (const auto* levels = m_lists.levels(paragraph.listNumber)) {
            // Made once per \ls number: objects start empty and every counter starts at
            // notStarted.
            state = &m_listStates[paragraph.listNumber];
            state->levels = levels;
            state->objects.resize(levels->size());
            state->counters.resize(levels->size(), notStarted);
        }
    }
    if (!state) {
        if (paragraph.oldList >= 0 && static_cast<std::size_t>(paragraph.oldList) < m_oldListFormats.size())
            return oldListPath(m_oldListFormats[static_cast<std::size_t>(paragraph.oldList)], marker);
        // Any paragraph outside an old-style list ends the old numbering, so the next \pn item
        // starts over; a new-style item below does the same.
        m_oldLists.clear();
        m_oldCounters.clear();
        return {};
    }
    m_oldLists.clear();
    m_oldCounters.clear();

    // The list table never returns an empty level list, so the clamp has a valid range: \ilvl 5 in
    // a three-level list is treated as level 2.
    const auto level = static_cast<std::size_t>(
        std::clamp(paragraph.listLevel, 0, static_cast<int>(state->levels->size()) - 1));
    std::vector<std::shared_ptr<const TextList>> path;
    // Each level's TextList is made once and reused, so later items of the list share the same
    // objects and style can match them by pointer.
    for (std::size_t index = 0; index <= level; ++index) {
        auto& list = state->objects[index];
        if (!list) {
            const RTFListLevel& definition = (*state->levels)[index];
            list = std::make_shared<TextList>(TextList{definition.markerFormat, definition.start});
        }
        path.push_back(list);
    }

    // Numbering runs on through the whole document for one \ls; an item restarts the levels below it.
    for (std::size_t index = level + 1; index < state->counters.size(); ++index)
        state->counters[index] = notStarted;
    int& counter = state->counters[level];
    // With start 1 and items at levels 0, 1, 1, 0, 1, the counters read 1, 1, 2, 2 (level 1 now
    // reset), 1.
    counter = counter == notStarted ? path.back()->startingItemNumber : counter + 1;
    marker = renderListMarker(path.back()->markerFormat, counter);
    return path;
}

std::vector<std::shared_ptr<const TextList>> RTFDocumentBuilder::oldListPath(const RTFOldListFormat& format,
                                                                             std::string& marker)
{
    // Levels past 8 are treated as 8, negative ones as 0.
    const auto level = static_cast<std::size_t>(std::clamp(format.level, 0, 8));
    // The same format at this level continues the list: deeper levels are dropped and this level's
    // counter advances.
    if (m_oldLists.size() > level && m_oldLists[level]->markerFormat == format.markerFormat) {
        m_oldLists.resize(level + 1);
        m_oldCounters.resize(level + 1);
        ++m_oldCounters[level];
    } else {
        // Levels above the first item's are lists of the same format (never empty slots: a first
        // item may well be deeper than any before it).
        if (m_oldLists.size() > level) {
            // A different format at an existing level replaces that level and every deeper one.
            m_oldLists.resize(level);
            m_oldCounters.resize(level);
        }
        // A first item at level 2 on an empty stack pushes three lists, each counter at
        // format.start, and its marker shows that start.
        while (m_oldLists.size() <= level) {
            m_oldLists.push_back(std::make_shared<TextList>(TextList{format.markerFormat, format.start}));
            m_oldCounters.push_back(format.start);
        }
    }
    marker = renderListMarker(format.markerFormat, m_oldCounters[level]);
    // The whole stack is the path, outer levels first.
    return m_oldLists;
}

std::shared_ptr<ParagraphStyle> RTFDocumentBuilder::style(std::vector<std::shared_ptr<const TextList>> lists,
                                                          std::vector<TableCellBlock> blocks,
                                                          double headIndent)
{
    // A paragraph with no list, no table block and no indent gets no style at all.
    if (lists.empty() && blocks.empty() && headIndent == 0)
        return nullptr;
    // Only the most recent style is compared, so consecutive paragraphs with the same lists, cell
    // and indent share one style object.
    if (m_lastStyle && m_lastStyle->textLists == lists && sameBlocks(m_lastStyle->textBlocks, blocks) &&
        m_lastStyle->headIndent == headIndent)
        return m_lastStyle;
    // A new object rather than an edited one, since the previous style is already attached to
    // appended runs.
    m_lastStyle = std::make_shared<ParagraphStyle>();
    m_lastStyle->textLists = std::move(lists);
    m_lastStyle->textBlocks = std::move(blocks);
    m_lastStyle->headIndent = headIndent;
    return m_lastStyle;
}

const RunAttributes& RTFDocumentBuilder::attributes(const RTFCharacterFormat& format)
{
    // m_lastAttributes points into m_attributes; it is re-set below whenever the map may have been
    // cleared.
    if (m_lastAttributes && m_lastFormat == format) // runs mostly repeat the one before
        return *m_lastAttributes;
    m_lastFormat = format;
    if (const auto it = m_attributes.find(format); it != m_attributes.end()) {
        m_lastAttributes = &it->second;
        return it->second;
    }
    // When the cache reaches its cap it is emptied whole rather than trimmed.
    if (m_attributes.size() >= maxCachedFormats)
        m_attributes.clear();

    // Font -1 means the font given to setDefaultFont; an unknown number gives an empty font name
    // and no monospace.
    const RTFFont* font = m_fonts.find(format.font >= 0 ? format.font : m_defaultFont);
    RunAttributes result;
    // \fs counts half points: \fs24 gives 12.
    result.font = Font{font ? font->name : std::string(), format.halfPoints / 2.0, format.bold, format.italic,
                       font && font->monospace};
    // A link index out of range leaves the run without a link.
    if (format.link >= 0 && static_cast<std::size_t>(format.link) < m_links.size())
        result.link = m_links[static_cast<std::size_t>(format.link)];
    result.strikethrough = format.strike ? 1 : 0;
    m_lastAttributes = &m_attributes.emplace(format, std::move(result)).first->second;
    return *m_lastAttributes;
}

} // namespace brimla::rich
