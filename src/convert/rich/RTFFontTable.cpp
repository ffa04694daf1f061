/*
 * Collects \fonttbl entries one at a time into a map keyed by font number, and decides from a name
 * whether a font is monospaced. beginEntry opens an entry, closing any open one; the setters and
 * appendName fill it; endEntry cleans the name and stores it, replacing any earlier entry with
 * that number. find reads the stored fonts afterwards.
 */
#include "convert/rich/RTFFontTable.h"

#include "base/Text.h"
#include "convert/rich/RTFCodePages.h"

#include <algorithm>
#include <iterator>

namespace brimla::rich {

void RTFFontTable::beginEntry(int number)
{
    // An entry whose ";" is missing is closed by the next \fN.
    endEntry();
    m_inEntry = true;
    m_entryNumber = number;
    m_entry = RTFFont{};
}

void RTFFontTable::setCharset(int charset)
{
    m_entry.codePage = codePageForCharset(charset);
}

void RTFFontTable::setCodePage(int codePage)
{
    // Zero and negative code pages are ignored, keeping the one derived from the charset.
    if (codePage > 0)
        m_entry.codePage = codePage;
}

void RTFFontTable::appendName(std::string_view utf8)
{
    // Name text outside an entry is dropped, and the cap is checked before each append.
    if (m_inEntry && m_entry.name.size() < 1000)
        m_entry.name.append(utf8);
}

void RTFFontTable::endEntry()
{
    if (!m_inEntry)
        return;
    m_inEntry = false;
    std::string_view name = m_entry.name;
    // Only what precedes the first ";" is kept, trimmed: "Courier New;" becomes "Courier New".
    name = text::trimSpaces(name.substr(0, name.find(';')));
    m_entry.name = std::string(name);
    m_entry.monospace = m_entry.monospace || isMonospaceFontName(m_entry.name);
    m_fonts[m_entryNumber] = std::move(m_entry);
}

const RTFFont* RTFFontTable::find(int number) const
{
    const auto it = m_fonts.find(number);
    return it == m_fonts.end() ? nullptr : &it->second;
}

bool isMonospaceFontName(std::string_view name)
{
    // Compared without case, spaces and a PostScript style suffix: "Courier New", "CourierNewPSMT",
    // "Menlo-Regular".
    std::string key;
    // The key drops everything from the first "-" and keeps only ASCII letters, lowercased, and
    // digits: "Courier New" gives "couriernew".
    for (const char c : name.substr(0, name.find('-'))) {
        if (const char lower = text::asciiLower(c); (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9'))
            key += lower;
    }
    static constexpr std::string_view known[] = {"anonymouspro",
                                                 "cascadiacode",
                                                 "consolas",
                                                 "cousine",
                                                 "firacode",
                                                 "fixedsys",
                                                 "hack",
                                                 "inconsolata",
                                                 "iosevka",
                                                 "lucidaconsole",
                                                 "lucidasanstypewriter",
                                                 "menlo",
                                                 "monaco",
                                                 "monospace",
                                                 "ocra",
                                                 "sourcecodepro",
                                                 "terminal"};
    if (std::find(std::begin(known), std::end(known), key) != std::end(known))
        return true;
    // These rules also catch families such as "PT Mono", whose key "ptmono" ends in "mono".
    if (key.starts_with("courier") || key.ends_with("mono"))
        return true;
    // "Noto Sans Mono CJK JP", "Nimbus Mono PS": "Mono" as a word, not "Monotype Corsiva".
    std::size_t begin = 0;
    // This scan uses the whole name, split on spaces only, and matches just three spellings of the
    // word.
    while (begin < name.size()) {
        std::size_t end = name.find(' ', begin);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view word = name.substr(begin, end - begin);
        if (word == "Mono" || word == "mono" || word == "MONO")
            return true;
        begin = end + 1;
    }
    return false;
}

} // namespace brimla::rich
