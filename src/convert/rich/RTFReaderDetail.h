#pragma once

// The RTF reader's state, shared by its source files: RTFReader.cpp reads the groups and the text
// and delivers it where the group's destination says; RTFReaderWords.cpp acts on control words,
// one function per concern.

#include "convert/rich/AttributedString.h"
#include "convert/rich/RTFCodePages.h"
#include "convert/rich/RTFControlWords.h"
#include "convert/rich/RTFDocumentBuilder.h"
#include "convert/rich/RTFFontTable.h"
#include "convert/rich/RTFListTable.h"
#include "convert/rich/RTFParagraphNumbering.h"
#include "convert/rich/RTFTokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::rich::rtf_reader_detail {

// Where a group's text goes.
enum class Destination : std::uint8_t {
    text,
    discard,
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
    listMarker,
    numbering,
    numberTextBefore,
    numberTextAfter,
    nestedTableProperties,
};

// Everything a group saves and its end restores.
struct Group {
    RTFCharacterFormat character;
    RTFParagraphFormat paragraph;
    bool hidden = false;
    int unicodeSkip = 1;
    Destination destination = Destination::text;
    // What a field's result, and the Unicode half of an \upr pair, are read as.
    Destination fieldResultDestination = Destination::text;
    Destination unicodePairDestination = Destination::text;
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
    void word(const RTFToken& token);
    void documentWord(RTFWord word, std::int32_t parameter);
    void textWord(const RTFControlWord& word);
    void destinationWord(RTFWord word);
    void characterFormatWord(RTFWord word, const RTFToken& token);
    void paragraphFormatWord(RTFWord word, std::int32_t parameter);
    void fontTableWord(RTFWord word, std::int32_t parameter);
    void tableWord(RTFWord word, std::int32_t parameter);
    void listWord(RTFWord word, std::int32_t parameter);
    void numberingWord(RTFWord word, std::int32_t parameter);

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
    void commitNumbering(RTFParagraphFormat& paragraph);

    RTFTokenizer m_tokens;
    RTFFontTable m_fonts;
    RTFListTable m_lists;
    RTFDocumentBuilder m_builder;
    RTFTextDecoder m_decoder;

    std::vector<Group> m_stack;
    std::size_t m_overflow = 0; // groups opened beyond maxGroupDepth and not closed yet
    RTFParagraphFormat m_finalParagraph;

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
    RTFParagraphNumbering m_numbering;
};

} // namespace brimla::rich::rtf_reader_detail
