#include "convert/rich/RtfControlWords.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace brimla::rich {
namespace {

constexpr std::pair<std::string_view, RtfWord> words[] = {
    {"ansi", RtfWord::Ansi},
    {"mac", RtfWord::Mac},
    {"pc", RtfWord::Pc},
    {"pca", RtfWord::Pca},
    {"ansicpg", RtfWord::AnsiCodePage},
    {"deff", RtfWord::DefaultFont},
    {"uc", RtfWord::UnicodeSkip},
    {"u", RtfWord::Unicode},

    {"fonttbl", RtfWord::FontTable},
    {"listtable", RtfWord::ListTable},
    {"list", RtfWord::List},
    {"listlevel", RtfWord::ListLevel},
    {"leveltext", RtfWord::LevelText},
    {"levelmarker", RtfWord::LevelMarker},
    {"listoverridetable", RtfWord::ListOverrideTable},
    {"listoverride", RtfWord::ListOverride},
    {"field", RtfWord::Field},
    {"fldinst", RtfWord::FieldInstruction},
    {"fldrslt", RtfWord::FieldResult},
    {"listtext", RtfWord::ListText},
    {"pntext", RtfWord::NumberText},
    {"pn", RtfWord::Numbering},
    {"pntxta", RtfWord::NumberTextAfter},
    {"pntxtb", RtfWord::NumberTextBefore},
    {"shppict", RtfWord::ShapePicture},
    {"nesttableprops", RtfWord::NestedTableProperties},
    {"upr", RtfWord::UnicodePair},
    {"ud", RtfWord::UnicodeDestination},

    {"pict", RtfWord::Picture},
    {"object", RtfWord::Object},
    {"NeXTGraphic", RtfWord::CocoaAttachment},
    // Destinations whose text is not part of the document's text.
    {"aftnsep", RtfWord::Skipped},
    {"aftnsepc", RtfWord::Skipped},
    {"annotation", RtfWord::Skipped},
    {"atnid", RtfWord::Skipped},
    {"author", RtfWord::Skipped},
    {"bkmkend", RtfWord::Skipped},
    {"bkmkstart", RtfWord::Skipped},
    {"colorschememapping", RtfWord::Skipped},
    {"colortbl", RtfWord::Skipped},
    {"comment", RtfWord::Skipped},
    {"datastore", RtfWord::Skipped},
    {"do", RtfWord::Skipped},
    {"docvar", RtfWord::Skipped},
    {"expandedcolortbl", RtfWord::Skipped},
    {"falt", RtfWord::Skipped},
    {"fchars", RtfWord::Skipped},
    {"filetbl", RtfWord::Skipped},
    {"fldtype", RtfWord::Skipped},
    {"footer", RtfWord::Skipped},
    {"footerf", RtfWord::Skipped},
    {"footerl", RtfWord::Skipped},
    {"footerr", RtfWord::Skipped},
    {"footnote", RtfWord::Skipped},
    {"ftnsep", RtfWord::Skipped},
    {"ftnsepc", RtfWord::Skipped},
    {"generator", RtfWord::Skipped},
    {"header", RtfWord::Skipped},
    {"headerf", RtfWord::Skipped},
    {"headerl", RtfWord::Skipped},
    {"headerr", RtfWord::Skipped},
    {"info", RtfWord::Skipped},
    {"latentstyles", RtfWord::Skipped},
    {"lchars", RtfWord::Skipped},
    {"levelnumbers", RtfWord::Skipped},
    {"lfolevel", RtfWord::Skipped},
    {"listname", RtfWord::Skipped},
    {"listpicture", RtfWord::Skipped},
    {"mmathPr", RtfWord::Skipped},
    {"nonesttables", RtfWord::Skipped},
    {"nonshppict", RtfWord::Skipped},
    {"panose", RtfWord::Skipped},
    {"pgdsctbl", RtfWord::Skipped},
    {"pnseclvl", RtfWord::Skipped},
    {"revtbl", RtfWord::Skipped},
    {"rsidtbl", RtfWord::Skipped},
    {"rxe", RtfWord::Skipped},
    {"shp", RtfWord::Skipped},
    {"stylesheet", RtfWord::Skipped},
    {"tc", RtfWord::Skipped},
    {"template", RtfWord::Skipped},
    {"themedata", RtfWord::Skipped},
    {"txe", RtfWord::Skipped},
    {"userprops", RtfWord::Skipped},
    {"xe", RtfWord::Skipped},
    {"xmlnstbl", RtfWord::Skipped},

    {"plain", RtfWord::Plain},
    {"b", RtfWord::Bold},
    {"i", RtfWord::Italic},
    {"strike", RtfWord::Strike},
    {"striked", RtfWord::DoubleStrike},
    {"v", RtfWord::Hidden},
    {"f", RtfWord::Font},
    {"fs", RtfWord::FontSize},

    {"pard", RtfWord::ParagraphDefaults},
    {"ls", RtfWord::ListNumber},
    {"ilvl", RtfWord::ListLevelNumber},
    {"intbl", RtfWord::InTable},
    {"itap", RtfWord::TableNesting},
    {"li", RtfWord::LeftIndent},

    {"par", RtfWord::Paragraph},
    {"line", RtfWord::Line},
    {"tab", RtfWord::Tab},
    {"sect", RtfWord::Section},
    {"page", RtfWord::Page},
    {"cell", RtfWord::Cell},
    {"row", RtfWord::Row},
    {"nestcell", RtfWord::NestedCell},
    {"nestrow", RtfWord::NestedRow},
    {"emdash", RtfWord::EmDash},
    {"endash", RtfWord::EnDash},
    {"emspace", RtfWord::EmSpace},
    {"enspace", RtfWord::EnSpace},
    {"qmspace", RtfWord::QuarterEmSpace},
    {"bullet", RtfWord::Bullet},
    {"lquote", RtfWord::LeftQuote},
    {"rquote", RtfWord::RightQuote},
    {"ldblquote", RtfWord::LeftDoubleQuote},
    {"rdblquote", RtfWord::RightDoubleQuote},
    {"zwj", RtfWord::ZeroWidthJoiner},
    {"zwnj", RtfWord::ZeroWidthNonJoiner},

    {"fmodern", RtfWord::FamilyModern},
    {"fcharset", RtfWord::Charset},
    {"cpg", RtfWord::CodePage},

    {"trowd", RtfWord::RowDefaults},
    {"cellx", RtfWord::CellBoundary},
    {"clmgf", RtfWord::MergeFirst},
    {"clmrg", RtfWord::MergeContinue},
    {"clvmgf", RtfWord::VerticalMergeFirst},
    {"clvmrg", RtfWord::VerticalMergeContinue},

    {"listid", RtfWord::ListId},
    {"levelnfc", RtfWord::LevelNumberFormat},
    {"levelnfcn", RtfWord::LevelNumberFormat},
    {"levelstartat", RtfWord::LevelStart},

    {"pnlvl", RtfWord::NumberLevel},
    {"pnlvlblt", RtfWord::NumberLevelBullet},
    {"pnlvlbody", RtfWord::NumberLevelBody},
    {"pndec", RtfWord::NumberDecimal},
    {"pnucltr", RtfWord::NumberUpperLetter},
    {"pnlcltr", RtfWord::NumberLowerLetter},
    {"pnucrm", RtfWord::NumberUpperRoman},
    {"pnlcrm", RtfWord::NumberLowerRoman},
    {"pnstart", RtfWord::NumberStart},
};

std::uint32_t hashOf(std::string_view name)
{
    std::uint32_t hash = 2166136261u; // FNV-1a: names are short, so this beats std::hash
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Open addressing over a power-of-two table, at most a quarter full.
class WordTable final {
public:
    WordTable()
    {
        for (const auto& [name, word] : words) {
            std::size_t slot = hashOf(name) & mask;
            while (m_slots[slot].second != RtfWord::Unknown)
                slot = (slot + 1) & mask;
            m_slots[slot] = {name, word};
        }
    }

    RtfWord find(std::string_view name) const
    {
        for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
            const auto& [key, word] = m_slots[slot];
            if (word == RtfWord::Unknown || key == name)
                return word;
        }
    }

private:
    static constexpr std::size_t size = 1024;
    static constexpr std::size_t mask = size - 1;
    static_assert(std::size(words) * 4 <= size);
    std::array<std::pair<std::string_view, RtfWord>, size> m_slots{};
};

} // namespace

RtfWord lookupRtfWord(std::string_view name)
{
    if (name.size() > 32) // RTF's limit; longer is garbage
        return RtfWord::Unknown;
    static const WordTable table;
    return table.find(name);
}

bool isReadDestination(RtfWord word)
{
    return word >= RtfWord::FontTable && word <= RtfWord::UnicodeDestination;
}

} // namespace brimla::rich
