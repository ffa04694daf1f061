#pragma once

// The fonts of an RTF document's \fonttbl, by number: name, code page and whether the font is
// monospaced (an \fmodern font, or a name known to be one).

#include <string>
#include <string_view>
#include <unordered_map>

namespace brimla::rich {

struct RTFFont {
    std::string name;
    int codePage = 0; // 0: the document's
    bool monospace = false;
};

class RTFFontTable final {
public:
    // An entry runs from its \fN to the ";" after its name (or to the next \fN or the end of its
    // group, for writers that leave the ";" out).
    void beginEntry(int number);
    void setModernFamily() { m_entry.monospace = true; }
    void setCharset(int charset);
    void setCodePage(int codePage);
    void appendName(std::string_view utf8);
    void endEntry();

    // The code page the current entry's name is written in (0: the document's).
    int entryCodePage() const { return m_entry.codePage; }

    const RTFFont* find(int number) const;

private:
    std::unordered_map<int, RTFFont> m_fonts;
    RTFFont m_entry;
    int m_entryNumber = 0;
    bool m_inEntry = false;
};

// Whether a font name (a family name or a PostScript name such as "Menlo-Regular") is that of a
// monospaced font.
bool isMonospaceFontName(std::string_view name);

} // namespace brimla::rich
