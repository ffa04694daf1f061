#pragma once

// The RTF control words the reader acts on, each with the concern of the reader that handles it.
// Every other word is skipped, as RTF requires of words a reader does not know.

#include <cstdint>
#include <string_view>

namespace brimla::rich {

enum class RtfWord : std::uint8_t {
    Unknown,
    // Document
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    UnicodeSkip,
    Unicode,
    // Text: paragraph ends, page breaks, and the words that stand for characters (\tab, \emdash)
    Paragraph,
    Section,
    Page,
    Character,
    // Destinations that are read
    FontTable,
    ListTable,
    List,
    ListLevel,
    LevelText,
    LevelMarker,
    ListOverrideTable,
    ListOverride,
    Field,
    FieldInstruction,
    FieldResult,
    ListText,
    NumberText, // \pntext
    Numbering,  // \pn
    NumberTextAfter,
    NumberTextBefore,
    ShapePicture,
    NestedTableProperties,
    UnicodePair,        // \upr: an 8-bit text and its Unicode form
    UnicodeDestination, // \ud
    // Destinations that are skipped, pictures and objects as an attachment character
    Skipped,
    Picture,
    Object,
    CocoaAttachment, // \NeXTGraphic: the group names a file; a "¬" after it stands for it
    // Character formatting
    Plain,
    Bold,
    Italic,
    Strike,
    DoubleStrike,
    Hidden,
    Font,
    FontSize,
    // Paragraph formatting
    ParagraphDefaults,
    LeftIndent,
    // Font table
    FamilyModern,
    Charset,
    CodePage,
    // Tables
    InTable,
    TableNesting,
    Cell,
    Row,
    NestedCell,
    NestedRow,
    RowDefaults,
    CellBoundary,
    MergeFirst,
    MergeContinue,
    VerticalMergeFirst,
    VerticalMergeContinue,
    // Lists
    ListNumber, // \ls
    ListLevelNumber,
    ListId,
    LevelNumberFormat,
    LevelStart,
    // Old-style numbering
    NumberLevel,
    NumberLevelBullet,
    NumberLevelBody,
    NumberDecimal,
    NumberUpperLetter,
    NumberLowerLetter,
    NumberUpperRoman,
    NumberLowerRoman,
    NumberStart,
};

// The part of the reader that acts on a word.
enum class RtfConcern : std::uint8_t {
    None,
    Document,
    Text,
    Destination,
    CharacterFormat,
    ParagraphFormat,
    FontTable,
    Table,
    List,
    Numbering,
};

struct RtfControlWord {
    RtfWord word = RtfWord::Unknown;
    RtfConcern concern = RtfConcern::None;
    std::string_view text; // what an RtfWord::Character stands for, in UTF-8
};

// The word's entry, or one whose word is Unknown; valid for the life of the program.
const RtfControlWord& lookupRtfWord(std::string_view name);

// Destinations the reader understands; after \* any other destination is skipped.
bool isReadDestination(RtfWord word);

} // namespace brimla::rich
