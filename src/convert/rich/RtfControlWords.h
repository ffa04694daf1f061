#pragma once

// The RTF control words the reader acts on. Every other word is skipped, as RTF requires of
// words a reader does not know.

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
    ListNumber, // \ls
    ListLevelNumber,
    InTable,
    TableNesting,
    LeftIndent,
    // Characters and breaks
    Paragraph,
    Line,
    Tab,
    Section,
    Page,
    Cell,
    Row,
    NestedCell,
    NestedRow,
    EmDash,
    EnDash,
    EmSpace,
    EnSpace,
    QuarterEmSpace,
    Bullet,
    LeftQuote,
    RightQuote,
    LeftDoubleQuote,
    RightDoubleQuote,
    ZeroWidthJoiner,
    ZeroWidthNonJoiner,
    // Font table
    FamilyModern,
    Charset,
    CodePage,
    // Table rows
    RowDefaults,
    CellBoundary,
    MergeFirst,
    MergeContinue,
    VerticalMergeFirst,
    VerticalMergeContinue,
    // List table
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

RtfWord lookupRtfWord(std::string_view name);

// Destinations the reader understands; after \* any other destination is skipped.
bool isReadDestination(RtfWord word);

} // namespace brimla::rich
