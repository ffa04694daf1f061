#pragma once

// Lists of an RTF document: \listtable defines lists of up to nine levels (number format, start,
// level text, and for the Cocoa text system a ready marker format), \listoverridetable maps the
// \lsN that paragraphs name to a list. Marker formats use the text system's notation:
// "{decimal}.", "{lower-alpha})", "{disc}".

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::rich {

struct RTFListLevel {
    std::string markerFormat;
    int start = 1;
};

class RTFListTable final {
public:
    void beginList();
    void setListID(int id);
    void beginLevel();
    void setLevelNumberFormat(int format); // \levelnfc
    void setLevelStart(int start);
    void appendLevelText(std::string_view utf8);   // \leveltext, placeholders as U+0000..U+0008
    void appendLevelMarker(std::string_view utf8); // \levelmarker

    void beginOverride();
    void setOverrideListID(int id);
    void setOverrideNumber(int number);

    // The levels of the list that \ls`number` names; null when there is none.
    const std::vector<RTFListLevel>* levels(int number);

private:
    struct Level {
        int numberFormat = 0;
        int start = 1;
        std::string text;
        std::string marker;
        bool hasMarker = false;
    };
    struct List {
        int id = 0;
        std::vector<Level> levels;
    };
    struct Override {
        int listID = 0;
        int number = 0;
    };

    Level* currentLevel();

    std::vector<List> m_lists;
    std::vector<Override> m_overrides;
    // By list id and by \ls number: the first definition counts.
    std::map<int, std::size_t> m_listByID;
    std::map<int, std::size_t> m_overrideByNumber;
    bool m_inLevel = false;
    std::map<int, std::vector<RTFListLevel>> m_resolved;
};

// The marker format of a level: its number format (\levelnfc: 0 decimal, 1 upper roman, 2 lower
// roman, 3 upper letter, 4 lower letter, 23 bullet, 255 none) with the prefix and suffix around
// this level's number in the level text ("\'02\'00." gives "{decimal}."), or for a bullet the
// keyword of the bullet character.
std::string markerFormatForLevel(int numberFormat, std::u32string_view levelText, int levelIndex);

// The format of a bullet character: "{disc}" for •, "{circle}" for ◦ or o, "{square}" for ▪,
// "{hyphen}" for - or –, and so on; "{disc}" for anything unknown (symbol-font bullets included).
std::string bulletMarkerFormat(char32_t bullet);

// The marker text of item `number` in this format: "{decimal}." and 3 give "3.", "{lower-roman})"
// and 4 "iv)", "{disc}" gives "•".
std::string renderListMarker(std::string_view markerFormat, int number);

} // namespace brimla::rich
