/*
 * Builds lists and list overrides from \listtable and \listoverridetable, resolves an override
 * number into per-level marker formats, and renders a marker for an item number. The begin calls
 * open a list, level or override, and the setters write into the most recent one, so calls must
 * follow document order. levels maps an override number through its list ID to a list, derives
 * each level's format once and caches it. A marker format is text with braced keywords, such as
 * "({decimal})", which renderListMarker expands.
 */
#include "convert/rich/RTFListTable.h"

#include "base/Text.h"
#include "convert/rich/ListMarkers.h"

namespace brimla::rich {

void RTFListTable::beginList()
{
    // Each list starts outside any level, so level setters do nothing until beginLevel.
    m_lists.emplace_back();
    m_inLevel = false;
}

void RTFListTable::setListID(int id)
{
    if (!m_lists.empty()) {
        m_lists.back().id = id;
        // emplace keeps the first list given an ID; a later list with that ID still stores it but
        // is never found by lookup.
        m_listByID.emplace(id, m_lists.size() - 1);
    }
}

void RTFListTable::beginLevel()
{
    if (m_lists.empty())
        return;
    auto& levels = m_lists.back().levels;
    // Past nine levels m_inLevel turns false, so the extra level's properties are dropped rather
    // than written into the ninth.
    m_inLevel = levels.size() < 9; // more than nine levels are not RTF; ignore them
    if (m_inLevel)
        levels.emplace_back();
}

RTFListTable::Level* RTFListTable::currentLevel()
{
    if (!m_inLevel || m_lists.empty() || m_lists.back().levels.empty())
        return nullptr;
    return &m_lists.back().levels.back();
}

void RTFListTable::setLevelNumberFormat(int format)
{
    if (Level* level = currentLevel())
        level->numberFormat = format;
}

void RTFListTable::setLevelStart(int start)
{
    if (Level* level = currentLevel())
        level->start = start;
}

void RTFListTable::appendLevelText(std::string_view utf8)
{
    if (Level* level = currentLevel(); level && level->text.size() < 1000)
        level->text.append(utf8);
}

void RTFListTable::appendLevelMarker(std::string_view utf8)
{
    if (Level* level = currentLevel(); level && level->marker.size() < 1000) {
        level->marker.append(utf8);
        // Set even for empty text, so an explicit marker group takes precedence over the level
        // text.
        level->hasMarker = true;
    }
}

void RTFListTable::beginOverride()
{
    m_overrides.emplace_back();
}

void RTFListTable::setOverrideListID(int id)
{
    if (!m_overrides.empty())
        m_overrides.back().listID = id;
}

void RTFListTable::setOverrideNumber(int number)
{
    if (!m_overrides.empty()) {
        m_overrides.back().number = number;
        // As with list IDs, the first override given a number wins.
        m_overrideByNumber.emplace(number, m_overrides.size() - 1);
    }
}

const std::vector<RTFListLevel>* RTFListTable::levels(int number)
{
    // Only successful resolutions are cached; an unknown number is looked up again on each call.
    if (const auto it = m_resolved.find(number); it != m_resolved.end())
        return &it->second;
    const auto override = m_overrideByNumber.find(number);
    if (override == m_overrideByNumber.end())
        return nullptr;
    const auto listIndex = m_listByID.find(m_overrides[override->second].listID);
    if (listIndex == m_listByID.end())
        return nullptr;
    const List* list = &m_lists[listIndex->second];

    std::vector<RTFListLevel> resolved;
    for (std::size_t index = 0; index < list->levels.size(); ++index) {
        const Level& level = list->levels[index];
        RTFListLevel entry;
        entry.start = level.start;
        // An explicit marker, trimmed, is the format as it stands; otherwise the level text is
        // decoded scalar by scalar and converted.
        if (level.hasMarker) {
            entry.markerFormat = std::string(text::trimSpaces(level.marker));
        } else {
            std::u32string scalars;
            std::size_t offset = 0;
            while (offset < level.text.size())
                scalars += text::decodeUTF8(level.text, offset);
            entry.markerFormat = markerFormatForLevel(level.numberFormat, scalars, static_cast<int>(index));
        }
        resolved.push_back(std::move(entry));
    }
    if (resolved.empty()) // a list without levels still makes its paragraphs list items
        resolved.push_back(RTFListLevel{"{disc}", 1});
    return &(m_resolved[number] = std::move(resolved));
}

namespace {

bool isPlaceholder(char32_t c)
{
    // Characters 0 to 8 in a level text mark number positions: character N stands where level N's
    // number goes.
    return c <= 8;
}

std::string numberKeyword(int numberFormat)
{
    switch (numberFormat) {
    case 1:
        return "upper-roman";
    case 2:
        return "lower-roman";
    case 3:
        return "upper-alpha";
    case 4:
        return "lower-alpha";
    default: // decimal, ordinals, leading zeros and the many East Asian counting systems
        return "decimal";
    }
}

std::string utf8(std::u32string_view scalars)
{
    std::string out;
    for (const char32_t c : scalars)
        text::appendUTF8(out, c);
    return out;
}

} // namespace

std::string markerFormatForLevel(int numberFormat, std::u32string_view levelText, int levelIndex)
{
    // The first character counts the characters that follow; what comes after them (the ";"
    // that ends the destination) is not part of the text.
    if (!levelText.empty() && levelText.front() < 0x20) {
        // The count may exceed what is left; substr then stops at the end.
        const std::size_t length = levelText.front();
        levelText = levelText.substr(1, length);
    } else if (const std::size_t end = levelText.find(U';'); end != std::u32string_view::npos) {
        levelText = levelText.substr(0, end);
    }

    // Number format 255 gives an empty marker; 23 gives a bullet chosen by the first character
    // that is neither placeholder nor space.
    if (numberFormat == 255)
        return "";
    if (numberFormat == 23) {
        for (const char32_t c : levelText) {
            if (!isPlaceholder(c) && !text::isSpace(c))
                return bulletMarkerFormat(c);
        }
        return "{disc}";
    }

    // Multi-level texts such as "1.2." carry the numbers of the enclosing levels too; the marker
    // format keeps this level's number, with the text around it up to the neighbouring numbers.
    std::size_t position = levelText.size();
    for (std::size_t i = 0; i < levelText.size(); ++i) {
        // If this level's placeholder appears more than once, the last one is used.
        if (isPlaceholder(levelText[i]) && static_cast<int>(levelText[i]) == levelIndex)
            position = i;
    }
    const std::string keyword = "{" + numberKeyword(numberFormat) + "}";
    // A text without this level's placeholder gets a plain keyword followed by ".".
    if (position == levelText.size())
        return keyword + ".";
    std::size_t before = position;
    while (before > 0 && !isPlaceholder(levelText[before - 1]))
        --before;
    std::size_t after = position + 1;
    while (after < levelText.size() && !isPlaceholder(levelText[after]))
        ++after;
    // Text before the number is kept only when no placeholder precedes it. "(", placeholder 0, ")"
    // at level 0 gives "({decimal})"; placeholder 0, ".", placeholder 1, "." at level 1 gives
    // "{decimal}.".
    const std::u32string_view prefix = before == 0 ? levelText.substr(0, position) : std::u32string_view{};
    return utf8(prefix) + keyword + utf8(levelText.substr(position + 1, after - position - 1));
}

std::string bulletMarkerFormat(char32_t bullet)
{
    switch (bullet) {
    case U'◦':
    case U'○':
    case U'o':
    case U'O':
        return "{circle}";
    case U'▪':
    case U'■':
    case U'◾':
    case U'\uF0A7': // Wingdings "§", Word's square bullet
    case U'\uF06E': // Wingdings "n"
        return "{square}";
    case U'-':
    case U'–':
    case U'—':
    case U'⁃':
    case U'−':
        return "{hyphen}";
    case U'✓':
    case U'✔':
    case U'\uF0FC': // Wingdings check mark
        return "{check}";
    case U'◆':
    case U'♦':
    case U'❖':
    case U'\uF076': // Wingdings diamond
        return "{diamond}";
    case U'□':
    case U'☐':
    case U'❑':
    case U'\uF071':
        return "{box}";
    default:
        return "{disc}";
    }
}

namespace {

std::string radix(int number, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // The do-while writes "0" for zero; 255 in base 16 gives "ff".
    auto value = static_cast<unsigned>(number);
    do {
        out.insert(out.begin(), digits[value % base]);
        value /= base;
    } while (value > 0);
    return out;
}

std::string renderKeyword(std::string_view keyword, int number)
{
    // Bullet keywords ignore the number; letters and roman numerals need a positive number, roman
    // also one below 4000, else it is written in decimal.
    const bool positive = number > 0;
    if (keyword == "disc")
        return "•";
    if (keyword == "circle")
        return "◦";
    if (keyword == "square")
        return "▪";
    if (keyword == "hyphen")
        return "⁃";
    if (keyword == "check")
        return "✓";
    if (keyword == "diamond")
        return "◆";
    if (keyword == "box")
        return "□";
    if ((keyword == "lower-alpha" || keyword == "lower-latin") && positive)
        return alphabeticNumeral(number, 'a');
    if ((keyword == "upper-alpha" || keyword == "upper-latin") && positive)
        return alphabeticNumeral(number, 'A');
    if (keyword == "lower-roman" && positive && number < 4000)
        return romanNumeral(number, false);
    if (keyword == "upper-roman" && positive && number < 4000)
        return romanNumeral(number, true);
    if (keyword == "octal" && number >= 0)
        return radix(number, 8, false);
    if (keyword == "lower-hexadecimal" && number >= 0)
        return radix(number, 16, false);
    if (keyword == "upper-hexadecimal" && number >= 0)
        return radix(number, 16, true);
    // Unknown keywords fall back to decimal too.
    return std::to_string(number); // decimal, and numbers a style cannot write
}

} // namespace

std::string renderListMarker(std::string_view markerFormat, int number)
{
    std::string out;
    std::size_t offset = 0;
    while (offset < markerFormat.size()) {
        // Text outside braces is copied as it stands, and a "{" with no closing "}" copies the
        // rest literally; "{decimal}." with 3 gives "3.".
        const std::size_t open = markerFormat.find('{', offset);
        const std::size_t close = open == std::string_view::npos ? open : markerFormat.find('}', open);
        if (close == std::string_view::npos) {
            out.append(markerFormat.substr(offset));
            break;
        }
        out.append(markerFormat.substr(offset, open - offset));
        out += renderKeyword(markerFormat.substr(open + 1, close - open - 1), number);
        offset = close + 1;
    }
    return out;
}

} // namespace brimla::rich
