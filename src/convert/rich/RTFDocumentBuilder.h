#pragma once

// The output side of the RTF reader: collects a paragraph's text with its character formatting,
// and when the paragraph ends, gives it its paragraph style (list path, table cell, indent) and
// appends it to the attributed string. RTF decides a paragraph's properties by those in effect at
// its end, hence the buffering.

#include "convert/rich/AttributedString.h"
#include "convert/rich/RTFTables.h"

#include <algorithm>
#include <compare>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brimla::rich {

class RTFFontTable;
class RTFListTable;
struct RTFListLevel;

struct RTFCharacterFormat {
    int font = -1;       // -1: the document's default font
    int halfPoints = 24; // \fs
    bool bold = false;
    bool italic = false;
    bool strike = false;
    int link = -1; // index of a link target
    friend auto operator<=>(const RTFCharacterFormat&, const RTFCharacterFormat&) = default;
};

struct RTFParagraphFormat {
    int listNumber = 0; // \ls; 0: none
    int listLevel = 0;  // \ilvl
    int oldList = -1;   // an old-style \pn list, by index
    bool inTable = false;
    int nesting = 0;    // \itap
    int leftIndent = 0; // twips

    int tableDepth() const { return inTable ? std::max(1, nesting) : nesting; }
};

// A Word 95 paragraph numbering (\pn): the level (0 for \pnlvlblt and \pnlvlbody) and format.
struct RTFOldListFormat {
    int level = 0;
    std::string markerFormat;
    int start = 1;
};

class RTFDocumentBuilder final {
public:
    RTFDocumentBuilder(const RTFFontTable& fonts, RTFListTable& lists);

    void setDefaultFont(int font) { m_defaultFont = font; }
    int addLink(std::string target);
    int addOldListFormat(RTFOldListFormat format);
    RTFTables& tables() { return m_tables; }

    void appendText(std::string_view utf8, const RTFCharacterFormat& format);
    // A list marker group (\listtext, \pntext) starts; its text, the writer's rendering of the
    // marker, is what a paragraph outside any known list keeps.
    void beginMarker(const RTFCharacterFormat& format);
    void appendMarkerText(std::string_view utf8);

    // \par: the paragraph ends, in a table cell when its properties say so.
    void endParagraph(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format);
    // \sect, \page: a paragraph ends only when it has text.
    void breakParagraph(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format);
    // \cell, \nestcell; \row, \nestrow.
    void endCell(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format, bool nested);
    void endRow(const RTFParagraphFormat& paragraph, const RTFCharacterFormat& format, bool nested);

    // The last paragraph, without a separator, and the result.
    AttributedString finish(const RTFParagraphFormat& paragraph);

private:
    struct Segment {
        std::size_t end;
        RTFCharacterFormat format;
    };

    bool paragraphIsEmpty() const { return m_text.empty() && !m_hasMarker; }
    void flush(const RTFParagraphFormat& paragraph, int tableDepth, const RTFCharacterFormat* separator);
    std::vector<std::shared_ptr<const TextList>> listPath(const RTFParagraphFormat& paragraph,
                                                          std::string& marker);
    std::vector<std::shared_ptr<const TextList>> oldListPath(const RTFOldListFormat& format,
                                                             std::string& marker);
    std::shared_ptr<ParagraphStyle> style(std::vector<std::shared_ptr<const TextList>> lists,
                                          std::vector<TableCellBlock> blocks, double headIndent);
    const RunAttributes& attributes(const RTFCharacterFormat& format);

    const RTFFontTable& m_fonts;
    RTFListTable& m_lists;
    RTFTables m_tables;
    int m_defaultFont = 0;
    std::vector<std::string> m_links;
    std::vector<RTFOldListFormat> m_oldListFormats;

    std::string m_text;
    std::vector<Segment> m_segments;
    bool m_hasMarker = false;
    std::string m_markerText;
    RTFCharacterFormat m_markerFormat;

    // For each \ls met: its levels, the list object of each level (made when first needed) and
    // the running item number of each level.
    struct ListState {
        const std::vector<RTFListLevel>* levels = nullptr;
        std::vector<std::shared_ptr<const TextList>> objects;
        std::vector<int> counters;
    };
    std::unordered_map<int, ListState> m_listStates;
    // Old-style lists: the current list at each level, and its item number.
    std::vector<std::shared_ptr<const TextList>> m_oldLists;
    std::vector<int> m_oldCounters;

    std::shared_ptr<ParagraphStyle> m_lastStyle;
    std::map<RTFCharacterFormat, RunAttributes> m_attributes;
    RTFCharacterFormat m_lastFormat;
    const RunAttributes* m_lastAttributes = nullptr;
    AttributedString m_result;
};

} // namespace brimla::rich
