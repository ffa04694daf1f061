/*
 * Maps the names of the RTF control words the reader handles to a word and the reader concern that
 * acts on it. Words are grouped into constant tables by concern. Words that stand for a character
 * form a separate table, because their entries also carry the UTF-8 text they produce. On the
 * first lookup, all tables are loaded into one open-addressing hash table built with FNV-1a, and
 * every later lookup reads that table. A name that is not in any table yields an entry whose word
 * is Unknown.
 */
#include "convert/rich/RtfControlWords.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

namespace brimla::rich {
namespace {

// One table row: the control word's name without its backslash and parameter, and the word it
// stands for.
struct Name {
    std::string_view name;
    RtfWord word;
};

// Words that set document-wide state: the character set, the default font, and the Unicode skip
// count and characters.
constexpr Name documentWords[] = {
    {"ansi", RtfWord::Ansi},
    {"mac", RtfWord::Mac},
    {"pc", RtfWord::Pc},
    {"pca", RtfWord::Pca},
    {"ansicpg", RtfWord::AnsiCodePage},
    {"deff", RtfWord::DefaultFont},
    {"uc", RtfWord::UnicodeSkip},
    {"u", RtfWord::Unicode},
};

constexpr Name textWords[] = {
    {"par", RtfWord::Paragraph},
    {"sect", RtfWord::Section},
    {"page", RtfWord::Page},
};

// The words that stand for characters.
constexpr std::pair<std::string_view, std::string_view> characterWords[] = {
    {"line", "\u2028"},    {"tab", "\t"},         {"emdash", "\u2014"},    {"endash", "\u2013"},
    {"emspace", "\u2003"}, {"enspace", "\u2002"}, {"qmspace", "\u2005"},   {"bullet", "\u2022"},
    {"lquote", "\u2018"},  {"rquote", "\u2019"},  {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"},
    {"zwj", "\u200D"},     {"zwnj", "\u200C"},
};

// Destination words. Those from "pict" onward are not read for their text: pictures, objects and
// attachments become a placeholder character, and the rest map to Skipped, so their whole group is
// dropped.
constexpr Name destinationWords[] = {
    {"field", RtfWord::Field},
    {"fldinst", RtfWord::FieldInstruction},
    {"fldrslt", RtfWord::FieldResult},
    {"shppict", RtfWord::ShapePicture},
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
};

// Both "strike" and "striked" are kept as separate words here, even though the reader treats them
// alike.
constexpr Name characterFormatWords[] = {
    {"plain", RtfWord::Plain},
    {"b", RtfWord::Bold},
    {"i", RtfWord::Italic},
    {"strike", RtfWord::Strike},
    {"striked", RtfWord::DoubleStrike},
    {"v", RtfWord::Hidden},
    {"f", RtfWord::Font},
    {"fs", RtfWord::FontSize},
};

constexpr Name paragraphFormatWords[] = {
    {"pard", RtfWord::ParagraphDefaults},
    {"li", RtfWord::LeftIndent},
};

constexpr Name fontTableWords[] = {
    {"fonttbl", RtfWord::FontTable},
    {"fmodern", RtfWord::FamilyModern},
    {"fcharset", RtfWord::Charset},
    {"cpg", RtfWord::CodePage},
};

constexpr Name tableWords[] = {
    {"intbl", RtfWord::InTable},
    {"itap", RtfWord::TableNesting},
    {"cell", RtfWord::Cell},
    {"row", RtfWord::Row},
    {"nestcell", RtfWord::NestedCell},
    {"nestrow", RtfWord::NestedRow},
    {"nesttableprops", RtfWord::NestedTableProperties},
    {"trowd", RtfWord::RowDefaults},
    {"cellx", RtfWord::CellBoundary},
    {"clmgf", RtfWord::MergeFirst},
    {"clmrg", RtfWord::MergeContinue},
    {"clvmgf", RtfWord::VerticalMergeFirst},
    {"clvmrg", RtfWord::VerticalMergeContinue},
};

// "levelnfc" and "levelnfcn" are distinct keys that map to the same word, so either spelling sets
// a level's number format.
constexpr Name listWords[] = {
    {"listtable", RtfWord::ListTable},
    {"list", RtfWord::List},
    {"listlevel", RtfWord::ListLevel},
    {"leveltext", RtfWord::LevelText},
    {"levelmarker", RtfWord::LevelMarker},
    {"listoverridetable", RtfWord::ListOverrideTable},
    {"listoverride", RtfWord::ListOverride},
    {"listtext", RtfWord::ListText},
    {"pntext", RtfWord::NumberText}, // the marker, as \listtext
    {"ls", RtfWord::ListNumber},
    {"ilvl", RtfWord::ListLevelNumber},
    {"listid", RtfWord::ListId},
    {"levelnfc", RtfWord::LevelNumberFormat},
    {"levelnfcn", RtfWord::LevelNumberFormat},
    {"levelstartat", RtfWord::LevelStart},
};

// Words of the old \pn paragraph numbering, read by RtfParagraphNumbering and by the reader.
constexpr Name numberingWords[] = {
    {"pn", RtfWord::Numbering},
    {"pntxta", RtfWord::NumberTextAfter},
    {"pntxtb", RtfWord::NumberTextBefore},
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

// Pairs each table with its concern; WordTable and wordCount() both iterate this list, so a new
// table must be added here to be found or counted.
constexpr std::pair<std::span<const Name>, RtfConcern> concerns[] = {
    {documentWords, RtfConcern::Document},
    {textWords, RtfConcern::Text},
    {destinationWords, RtfConcern::Destination},
    {characterFormatWords, RtfConcern::CharacterFormat},
    {paragraphFormatWords, RtfConcern::ParagraphFormat},
    {fontTableWords, RtfConcern::FontTable},
    {tableWords, RtfConcern::Table},
    {listWords, RtfConcern::List},
    {numberingWords, RtfConcern::Numbering},
};

// Computed at compile time so the static_assert below can check the table's load factor whenever a
// word is added.
constexpr std::size_t wordCount()
{
    std::size_t count = std::size(characterWords);
    for (const auto& [names, concern] : concerns)
        count += names.size();
    return count;
}

// Combines each byte with xor and then a multiply. Only the low bits survive the mask, which
// selects the starting slot.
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
    // Every name is inserted once, in table order, and the character words come last with the
    // concern Text. A name listed twice would take a later slot, and find() would never reach it.
    WordTable()
    {
        for (const auto& [names, concern] : concerns) {
            for (const auto& [name, word] : names)
                insert(name, {word, concern, {}});
        }
        for (const auto& [name, text] : characterWords)
            insert(name, {RtfWord::Character, RtfConcern::Text, text});
    }

    // Probes linearly from the hashed slot. An empty slot's word is Unknown, so reaching one ends
    // the search and returns that empty entry as the "not found" result.
    const RtfControlWord& find(std::string_view name) const
    {
        // The loop has no exit test because the table is at most a quarter full, so an empty slot
        // is always reached.
        for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
            const auto& [key, word] = m_slots[slot];
            // The Unknown check comes before the key compare, so a default slot, whose key is
            // empty, can never match a name.
            if (word.word == RtfWord::Unknown || key == name)
                return word;
        }
    }

private:
    void insert(std::string_view name, RtfControlWord word)
    {
        std::size_t slot = hashOf(name) & mask;
        // A slot counts as free when its word is Unknown, the value a default-constructed slot
        // holds.
        while (m_slots[slot].second.word != RtfWord::Unknown)
            slot = (slot + 1) & mask;
        m_slots[slot] = {name, word};
    }

    // Must stay a power of two, because the slot index is taken by masking with size - 1.
    static constexpr std::size_t size = 1024;
    static constexpr std::size_t mask = size - 1;
    // Keeps at least three quarters of the slots empty, which keeps probe runs short and
    // guarantees find() terminates.
    static_assert(wordCount() * 4 <= size);
    std::array<std::pair<std::string_view, RtfControlWord>, size> m_slots{};
};

} // namespace

// Both returned objects are function-local statics, so the reference stays valid for the life of
// the program.
const RtfControlWord& lookupRtfWord(std::string_view name)
{
    static constexpr RtfControlWord unknown;
    // Names longer than 32 characters return the static Unknown entry without hashing.
    if (name.size() > 32) // RTF's limit; longer is garbage
        return unknown;
    // Built on the first call that gets past the length check; C++ initializes a local static
    // once, even when threads race to call this.
    static const WordTable table;
    return table.find(name);
}

bool isReadDestination(RtfWord word)
{
    // Relies on the order of RtfWord: every read destination lies between FontTable and
    // UnicodeDestination, and Skipped comes right after. Reordering the enum changes what this
    // accepts.
    return word >= RtfWord::FontTable && word <= RtfWord::UnicodeDestination;
}

} // namespace brimla::rich
