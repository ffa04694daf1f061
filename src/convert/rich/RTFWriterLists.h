#pragma once

// The lists of rich text as RTF's list table and list override table. Each outermost text list
// becomes one RTF list (and one override, whose number paragraphs name with \ls); its levels take
// their marker format and first number from the lists met at each nesting depth, the first one at
// a depth deciding.

#include "convert/rich/AttributedString.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace brimla::rich {

class RTFListTableWriter final {
public:
    static constexpr int maxLevels = 9; // RTF's \ilvl 0 to 8

    explicit RTFListTableWriter(const AttributedString& text);

    // The \ls number of the paragraph's outermost list, from 1; 0 when it is in no list.
    int overrideNumber(const ParagraphStyle& style) const;
    // Appends the \listtable and \listoverridetable groups; nothing when there are no lists.
    void append(std::string& out) const;

private:
    struct List {
        std::array<const TextList*, maxLevels> levels{};
        std::size_t levelCount = 0; // the deepest level used, plus one
    };
    std::vector<List> m_lists;                                  // in order of first appearance
    std::unordered_map<const TextList*, std::size_t> m_numbers; // outermost list -> index in m_lists
};

} // namespace brimla::rich
