#pragma once

// The RTF control words the reader acts on, each with the concern of the reader that handles it.
// Every other word is skipped, as RTF requires of words a reader does not know.

#include <cstdint>
#include <string_view>

namespace brimla::rich {

enum class RTFWord : std::uint8_t {
    unknown,
    // Document
    ansi,
    mac,
    pc,
    pca,
    ansiCodePage,
    defaultFont,
    unicodeSkip,
    unicode,
    // Text: paragraph ends, page breaks, and the words that stand for characters (\tab, \emdash)
    paragraph,
    section,
    page,
    character,
    // Destinations that are read
    fontTable,
    listTable,
    list,
    listLevel,
    levelText,
    levelMarker,
    listOverrideTable,
    listOverride,
    field,
    fieldInstruction,
    fieldResult,
    listText,
    numberText, // \pntext
    numbering,  // \pn
    numberTextAfter,
    numberTextBefore,
    shapePicture,
    nestedTableProperties,
    unicodePair,        // \upr: an 8-bit text and its unicode form
    unicodeDestination, // \ud
    // Destinations that are skipped, pictures and objects as an attachment character
    skipped,
    picture,
    object,
    cocoaAttachment, // \NeXTGraphic: the group names a file; a "¬" after it stands for it
    // character formatting
    plain,
    bold,
    italic,
    strike,
    doubleStrike,
    hidden,
    font,
    fontSize,
    // paragraph formatting
    paragraphDefaults,
    leftIndent,
    // font table
    familyModern,
    charset,
    codePage,
    // Tables
    inTable,
    tableNesting,
    cell,
    row,
    nestedCell,
    nestedRow,
    rowDefaults,
    cellBoundary,
    mergeFirst,
    mergeContinue,
    verticalMergeFirst,
    verticalMergeContinue,
    // Lists
    listNumber, // \ls
    listLevelNumber,
    listID,
    levelNumberFormat,
    levelStart,
    // Old-style numbering
    numberLevel,
    numberLevelBullet,
    numberLevelBody,
    numberDecimal,
    numberUpperLetter,
    numberLowerLetter,
    numberUpperRoman,
    numberLowerRoman,
    numberStart,
};

// The part of the reader that acts on a word.
enum class RTFConcern : std::uint8_t {
    none,
    document,
    text,
    destination,
    characterFormat,
    paragraphFormat,
    fontTable,
    table,
    list,
    numbering,
};

struct RTFControlWord {
    RTFWord word = RTFWord::unknown;
    RTFConcern concern = RTFConcern::none;
    std::string_view text; // what an RTFWord::character stands for, in UTF-8
};

// The word's entry, or one whose word is Unknown; valid for the life of the program.
const RTFControlWord& lookupRTFWord(std::string_view name);

// Destinations the reader understands; after \* any other destination is skipped.
bool isReadDestination(RTFWord word);

} // namespace brimla::rich
