#pragma once

// An old-style paragraph numbering (\pn, as Word 95 writes it) while its group is read: the
// level, the number style, the start and the text on either side of the number. Its format is
// what the paragraphs after it are numbered by.

#include "convert/rich/RTFControlWords.h"
#include "convert/rich/RTFDocumentBuilder.h"

#include <string>
#include <string_view>

namespace brimla::rich {

class RTFParagraphNumbering final {
public:
    // A \pn group starts: what an earlier one said is forgotten.
    void begin() { *this = RTFParagraphNumbering{}; }
    // \pnlvl, \pnlvlblt, \pnlvlbody, \pndec and the other styles, \pnstart.
    void applyWord(RTFWord word, int parameter);
    // The text of \pntxtb and \pntxta.
    void appendTextBefore(std::string_view utf8);
    void appendTextAfter(std::string_view utf8);

    RTFOldListFormat format() const;

private:
    int m_level = 0;
    bool m_bullet = false;
    std::string_view m_keyword = "decimal";
    int m_start = 1;
    std::string m_before;
    std::string m_after;
};

} // namespace brimla::rich
