/*
 * Maps RTF control word names to the reader's word and concern. The names sit in constant tables
 * grouped by concern, plus a table of words that stand for characters, each with its UTF-8 text.
 * On the first lookup all of them are hashed into one open-addressing table that lasts for the
 * rest of the program. A lookup returns a reference into that table; an absent name lands on an
 * empty slot, whose entry is the default unknown word with no concern. isReadDestination goes by
 * the order of RTFWord, not by these tables.
 */
#include "convert/rich/RTFControlWords.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

namespace brimla::rich {
namespace {

// One name with its word; the concern comes from the table the entry sits in, through the concerns
// list below.
struct Name {
    std::string_view name;
    RTFWord word;
};

// Names are matched exactly, case included, so entries such as "NeXTGraphic" and "mmathPr" must
// keep their capitals.
constexpr Name documentWords[] = {
    {"ansi", RTFWord::ansi},
    {"mac", RTFWord::mac},
    {"pc", RTFWord::pc},
    {"pca", RTFWord::pca},
    {"ansicpg", RTFWord::ansiCodePage},
    {"deff", RTFWord::defaultFont},
    {"uc", RTFWord::unicodeSkip},
    {"u", RTFWord::unicode},
};

constexpr Name textWords[] = {
    {"par", RTFWord::paragraph},
    {"sect", RTFWord::section},
    {"page", RTFWord::page},
};

// The words that stand for characters.
constexpr std::pair<std::string_view, std::string_view> characterWords[] = {
    {"line", "\u2028"},    {"tab", "\t"},         {"emdash", "\u2014"},    {"endash", "\u2013"},
    {"emspace", "\u2003"}, {"enspace", "\u2002"}, {"qmspace", "\u2005"},   {"bullet", "\u2022"},
    {"lquote", "\u2018"},  {"rquote", "\u2019"},  {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"},
    {"zwj", "\u200D"},     {"zwnj", "\u200C"},
};

// Every entry here has the destination concern, but whether its group is read is decided by
// isReadDestination. Field through unicodeDestination are read; skipped, picture, object and
// cocoaAttachment lie outside that range.
constexpr Name destinationWords[] = {
    {"field", RTFWord::field},
    {"fldinst", RTFWord::fieldInstruction},
    {"fldrslt", RTFWord::fieldResult},
    {"shppict", RTFWord::shapePicture},
    {"upr", RTFWord::unicodePair},
    {"ud", RTFWord::unicodeDestination},

    {"pict", RTFWord::picture},
    {"object", RTFWord::object},
    {"NeXTGraphic", RTFWord::cocoaAttachment},
    // Destinations whose text is not part of the document's text.
    {"aftnsep", RTFWord::skipped},
    {"aftnsepc", RTFWord::skipped},
    {"annotation", RTFWord::skipped},
    {"atnid", RTFWord::skipped},
    {"author", RTFWord::skipped},
    {"bkmkend", RTFWord::skipped},
    {"bkmkstart", RTFWord::skipped},
    {"colorschememapping", RTFWord::skipped},
    {"colortbl", RTFWord::skipped},
    {"comment", RTFWord::skipped},
    {"datastore", RTFWord::skipped},
    {"do", RTFWord::skipped},
    {"docvar", RTFWord::skipped},
    {"expandedcolortbl", RTFWord::skipped},
    {"falt", RTFWord::skipped},
    {"fchars", RTFWord::skipped},
    {"filetbl", RTFWord::skipped},
    {"fldtype", RTFWord::skipped},
    {"footer", RTFWord::skipped},
    {"footerf", RTFWord::skipped},
    {"footerl", RTFWord::skipped},
    {"footerr", RTFWord::skipped},
    {"footnote", RTFWord::skipped},
    {"ftnsep", RTFWord::skipped},
    {"ftnsepc", RTFWord::skipped},
    {"generator", RTFWord::skipped},
    {"header", RTFWord::skipped},
    {"headerf", RTFWord::skipped},
    {"headerl", RTFWord::skipped},
    {"headerr", RTFWord::skipped},
    {"info", RTFWord::skipped},
    {"latentstyles", RTFWord::skipped},
    {"lchars", RTFWord::skipped},
    {"levelnumbers", RTFWord::skipped},
    {"lfolevel", RTFWord::skipped},
    {"listname", RTFWord::skipped},
    {"listpicture", RTFWord::skipped},
    {"mmathPr", RTFWord::skipped},
    {"nonesttables", RTFWord::skipped},
    {"nonshppict", RTFWord::skipped},
    {"panose", RTFWord::skipped},
    {"pgdsctbl", RTFWord::skipped},
    {"pnseclvl", RTFWord::skipped},
    {"revtbl", RTFWord::skipped},
    {"rsidtbl", RTFWord::skipped},
    {"rxe", RTFWord::skipped},
    {"shp", RTFWord::skipped},
    {"stylesheet", RTFWord::skipped},
    {"tc", RTFWord::skipped},
    {"template", RTFWord::skipped},
    {"themedata", RTFWord::skipped},
    {"txe", RTFWord::skipped},
    {"userprops", RTFWord::skipped},
    {"xe", RTFWord::skipped},
    {"xmlnstbl", RTFWord::skipped},
};

constexpr Name characterFormatWords[] = {
    {"plain", RTFWord::plain},
    {"b", RTFWord::bold},
    {"i", RTFWord::italic},
    {"strike", RTFWord::strike},
    {"striked", RTFWord::doubleStrike},
    {"v", RTFWord::hidden},
    {"f", RTFWord::font},
    {"fs", RTFWord::fontSize},
};

constexpr Name paragraphFormatWords[] = {
    {"pard", RTFWord::paragraphDefaults},
    {"li", RTFWord::leftIndent},
};

// "fonttbl" counts as a read destination by its word even though its concern is fontTable, as do
// the list destinations in listWords.
constexpr Name fontTableWords[] = {
    {"fonttbl", RTFWord::fontTable},
    {"fmodern", RTFWord::familyModern},
    {"fcharset", RTFWord::charset},
    {"cpg", RTFWord::codePage},
};

constexpr Name tableWords[] = {
    {"intbl", RTFWord::inTable},
    {"itap", RTFWord::tableNesting},
    {"cell", RTFWord::cell},
    {"row", RTFWord::row},
    {"nestcell", RTFWord::nestedCell},
    {"nestrow", RTFWord::nestedRow},
    {"nesttableprops", RTFWord::nestedTableProperties},
    {"trowd", RTFWord::rowDefaults},
    {"cellx", RTFWord::cellBoundary},
    {"clmgf", RTFWord::mergeFirst},
    {"clmrg", RTFWord::mergeContinue},
    {"clvmgf", RTFWord::verticalMergeFirst},
    {"clvmrg", RTFWord::verticalMergeContinue},
};

// Several names may share one word: "levelnfc" and "levelnfcn" both give levelNumberFormat.
constexpr Name listWords[] = {
    {"listtable", RTFWord::listTable},
    {"list", RTFWord::list},
    {"listlevel", RTFWord::listLevel},
    {"leveltext", RTFWord::levelText},
    {"levelmarker", RTFWord::levelMarker},
    {"listoverridetable", RTFWord::listOverrideTable},
    {"listoverride", RTFWord::listOverride},
    {"listtext", RTFWord::listText},
    {"pntext", RTFWord::numberText}, // the marker, as \listtext
    {"ls", RTFWord::listNumber},
    {"ilvl", RTFWord::listLevelNumber},
    {"listid", RTFWord::listID},
    {"levelnfc", RTFWord::levelNumberFormat},
    {"levelnfcn", RTFWord::levelNumberFormat},
    {"levelstartat", RTFWord::levelStart},
};

constexpr Name numberingWords[] = {
    {"pn", RTFWord::numbering},
    {"pntxta", RTFWord::numberTextAfter},
    {"pntxtb", RTFWord::numberTextBefore},
    {"pnlvl", RTFWord::numberLevel},
    {"pnlvlblt", RTFWord::numberLevelBullet},
    {"pnlvlbody", RTFWord::numberLevelBody},
    {"pndec", RTFWord::numberDecimal},
    {"pnucltr", RTFWord::numberUpperLetter},
    {"pnlcltr", RTFWord::numberLowerLetter},
    {"pnucrm", RTFWord::numberUpperRoman},
    {"pnlcrm", RTFWord::numberLowerRoman},
    {"pnstart", RTFWord::numberStart},
};

// Pairs each name table with the concern all of its words get; characterWords is absent because
// WordTable gives its entries a fixed word and concern.
constexpr std::pair<std::span<const Name>, RTFConcern> concerns[] = {
    {documentWords, RTFConcern::document},
    {textWords, RTFConcern::text},
    {destinationWords, RTFConcern::destination},
    {characterFormatWords, RTFConcern::characterFormat},
    {paragraphFormatWords, RTFConcern::paragraphFormat},
    {fontTableWords, RTFConcern::fontTable},
    {tableWords, RTFConcern::table},
    {listWords, RTFConcern::list},
    {numberingWords, RTFConcern::numbering},
};

// constexpr so that the static_assert in WordTable can check the table's load at compile time.
constexpr std::size_t wordCount()
{
    std::size_t count = std::size(characterWords);
    for (const auto& [names, concern] : concerns)
        count += names.size();
    return count;
}

std::uint32_t hashOf(std::string_view name)
{
    // 32-bit FNV-1a: each byte is XORed in, then the hash is multiplied by the FNV prime. Bytes
    // are taken unsigned, so a name hashes the same whether char is signed or not.
    std::uint32_t hash = 2166136261u; // FNV-1a: names are short, so this beats std::hash
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Open addressing over a power-of-two table, at most a quarter full.
class WordTable final {
public:
    // Character words get the character word, the text concern and their UTF-8 text.
    WordTable()
    {
        for (const auto& [names, concern] : concerns) {
            for (const auto& [name, word] : names)
                insert(name, {word, concern, {}});
        }
        for (const auto& [name, text] : characterWords)
            insert(name, {RTFWord::character, RTFConcern::text, text});
    }

    const RTFControlWord& find(std::string_view name) const
    {
        // Linear probing from the hash's low ten bits. The loop needs no bound: at most a quarter
        // full, the table always has an empty slot, and reaching one ends the search with the
        // default entry.
        for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
            const auto& [key, word] = m_slots[slot];
            // An empty slot is recognised by its unknown word; value-initialised slots start that
            // way.
            if (word.word == RTFWord::unknown || key == name)
                return word;
        }
    }

private:
    void insert(std::string_view name, RTFControlWord word)
    {
        std::size_t slot = hashOf(name) & mask;
        // Follows the same probe sequence as find, so every inserted name is met before the first
        // empty slot on its path.
        while (m_slots[slot].second.word != RTFWord::unknown)
            slot = (slot + 1) & mask;
        m_slots[slot] = {name, word};
    }

    // Must stay a power of two for mask to wrap correctly; with 1024 slots the static_assert
    // allows at most 256 names.
    static constexpr std::size_t size = 1024;
    static constexpr std::size_t mask = size - 1;
    static_assert(wordCount() * 4 <= size);
    std::array<std::pair<std::string_view, RTFControlWord>, size> m_slots{};
};

} // namespace

const RTFControlWord& lookupRTFWord(std::string_view name)
{
    // Names over the limit get this entry, which reads the same as the empty-slot entry any other
    // unknown name gets.
    static constexpr RTFControlWord unknown;
    if (name.size() > 32) // RTF's limit; longer is garbage
        return unknown;
    // Function-local static: built on the first call, initialised once even under concurrent first
    // calls as C++ guarantees, and never rebuilt, so returned references stay valid.
    static const WordTable table;
    return table.find(name);
}

bool isReadDestination(RTFWord word)
{
    // Depends on RTFWord's declaration order: everything from fontTable to unicodeDestination
    // counts. A new read destination must be declared inside that block, and a skipped one outside
    // it.
    return word >= RTFWord::fontTable && word <= RTFWord::unicodeDestination;
}

} // namespace brimla::rich
