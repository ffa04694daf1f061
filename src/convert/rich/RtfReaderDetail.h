#pragma once

// The RTF reader's state, shared by its source files: RtfReader.cpp reads the groups and the text
// and delivers it where the group's destination says; RtfReaderWords.cpp acts on control words,
// one function per concern.

#include "convert/rich/AttributedString.h"
#include "convert/rich/RtfCodePages.h"
#include "convert/rich/RtfControlWords.h"
#include "convert/rich/RtfDocumentBuilder.h"
#include "convert/rich/RtfFontTable.h"
#include "convert/rich/RtfListTable.h"
#include "convert/rich/RtfParagraphNumbering.h"
#include "convert/rich/RtfTokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::rich::rtf_reader_detail {

// Where a group's text goes.
enum class Destination : std::uint8_t {
    Text,
    Discard,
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
    ListMarker,
    Numbering,
    NumberTextBefore,
    NumberTextAfter,
    NestedTableProperties,
};

// Everything a group saves and its end restores.
struct Group {
    RtfCharacterFormat character;
    RtfParagraphFormat paragraph;
    bool hidden = false;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
    // What a field's result, and the Unicode half of an \upr pair, are read as.
    Destination fieldResultDestination = Destination::Text;
    Destination unicodePairDestination = Destination::Text;
    bool inUnicodePair = false;
    bool startedNumbering = false;
    int field = -1;
    int instructionField = -1;
};

struct Field {
    std::string instruction;
    int link = -2; // -2: not looked at yet, -1: not a link
};

// Reads one document, start to end, in a single pass over its tokens.
class Reader final {
public:
    explicit Reader(std::string_view rtf) : m_tokens(rtf), m_builder(m_fonts, m_lists) {}

    AttributedString read();

private:
    Group& group() { return m_stack.back(); }

    void openGroup();
    void closeGroup();
    void skipGroup();

    // A control word goes to the function of its concern.
    void word(const RtfToken& token);
    void documentWord(RtfWord word, std::int32_t parameter);
    void textWord(const RtfControlWord& word);
    void destinationWord(RtfWord word);
    void characterFormatWord(RtfWord word, const RtfToken& token);
    void paragraphFormatWord(RtfWord word, std::int32_t parameter);
    void fontTableWord(RtfWord word, std::int32_t parameter);
    void tableWord(RtfWord word, std::int32_t parameter);
    void listWord(RtfWord word, std::int32_t parameter);
    void numberingWord(RtfWord word, std::int32_t parameter);

    void symbol(char symbol);
    void text(std::string_view bytes);
    void unicode(std::int32_t value);

    int currentCodePage() const;
    void appendBytes(std::string_view bytes);
    void flushBytes();
    void deliver(std::string_view utf8);
    void deliverScalar(char32_t scalar);

    void endParagraph();
    int linkOfField(int field);
    void commitNumbering(RtfParagraphFormat& paragraph);

    RtfTokenizer m_tokens;
    RtfFontTable m_fonts;
    RtfListTable m_lists;
    RtfDocumentBuilder m_builder;
    RtfTextDecoder m_decoder;

    std::vector<Group> m_stack;
    std::size_t m_overflow = 0; // groups opened beyond maxGroupDepth and not closed yet
    RtfParagraphFormat m_finalParagraph;

    int m_documentCodePage = defaultCodePage;
    int m_defaultFont = 0;
    std::size_t m_fontEntryDepth = 0; // the group depth at which the font entry being read began

    std::string m_bytes; // 8-bit text not decoded yet, all in one code page
    int m_bytesCodePage = defaultCodePage;
    std::string m_decoded;
    char16_t m_highSurrogate = 0;
    std::size_t m_fallbackToSkip = 0; // what follows a \u for readers without Unicode
    bool m_ignorable = false;         // after \*
    bool m_attachmentSignPending = false;

    std::vector<Field> m_fields;
    RtfParagraphNumbering m_numbering;
};

} // namespace brimla::rich::rtf_reader_detail
