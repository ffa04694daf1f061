#include "convert/rich/RTFReader.h"

#include "base/Text.h"
#include "convert/rich/RTFHyperlink.h"
#include "convert/rich/RTFReaderDetail.h"

#include <algorithm>
#include <string>

namespace brimla::rich {
namespace rtf_reader_detail {
namespace {

// Deeper groups than this are read as part of the deepest one: their text counts, their
// formatting does not. Keeps memory bounded on 100,000 nested braces.
constexpr std::size_t maxGroupDepth = 1000;
// A field instruction is one short command; what goes past this is damage and is not kept.
constexpr std::size_t maxInstruction = 4096;

} // namespace

AttributedString Reader::read()
{
    m_stack.reserve(64);
    // The first group is pushed here by hand, so the loop ends exactly when this brace's match
    // pops it.
    RTFToken token = m_tokens.next(); // the opening brace, checked by the caller
    m_stack.emplace_back();
    while (!m_stack.empty()) {
        token = m_tokens.next();
        // \* stays in force only until the next control word: any other token clears it, while \*
        // itself leaves it set and symbol() then sets it.
        if (token.kind != RTFToken::Kind::controlWord)
            m_ignorable = m_ignorable && token.kind == RTFToken::Kind::controlSymbol && token.symbol == '*';
        switch (token.kind) {
        // The input ended before the outermost brace closed, so the innermost group's paragraph
        // format finishes the document.
        case RTFToken::Kind::end:
            flushBytes();
            return m_builder.finish(group().paragraph);
        case RTFToken::Kind::groupStart:
            openGroup();
            break;
        case RTFToken::Kind::groupEnd:
            closeGroup();
            break;
        case RTFToken::Kind::controlWord:
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                break;
            }
            flushBytes();
            word(token);
            break;
        case RTFToken::Kind::controlSymbol:
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                break;
            }
            flushBytes();
            symbol(token.symbol);
            break;
        case RTFToken::Kind::hexByte:
            if (m_fallbackToSkip > 0) {
                --m_fallbackToSkip;
                break;
            }
            // Hex bytes are queued like plain text, so a multibyte character spread over several
            // \' escapes is decoded as one.
            appendBytes(std::string_view(reinterpret_cast<const char*>(&token.byte), 1));
            break;
        case RTFToken::Kind::text:
            text(token.text);
            break;
        }
    }
    // Reached when the outermost group is popped; closeGroup saved its paragraph format, since the
    // stack is now empty.
    flushBytes();
    return m_builder.finish(m_finalParagraph);
}

void Reader::openGroup()
{
    flushBytes();
    m_fallbackToSkip = 0;
    // Once the limit is reached, every inner brace only raises the count and closeGroup lowers it
    // again, so the deepest stacked group stays current.
    if (m_overflow > 0 || m_stack.size() >= maxGroupDepth) {
        ++m_overflow;
        return;
    }
    Group inner = m_stack.back();
    // Only the group that holds \pn commits it at its end; its inner groups inherit a copy of the
    // flag as false.
    inner.startedNumbering = false;
    m_stack.push_back(inner);
}

void Reader::closeGroup()
{
    flushBytes();
    m_fallbackToSkip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    // The font entry began at stack size m_fontEntryDepth; it ends when that group, or one outside
    // it, closes.
    if (m_fontEntryDepth > 0 && m_stack.size() <= m_fontEntryDepth) {
        m_fonts.endEntry();
        m_fontEntryDepth = 0;
    }
    // Read before the pop: the \pn group's format is committed to the enclosing group's paragraph,
    // so the paragraphs after it there are numbered by it.
    const bool numbering = m_stack.back().startedNumbering;
    if (m_stack.size() == 1)
        m_finalParagraph = m_stack.back().paragraph;
    m_stack.pop_back();
    if (numbering && !m_stack.empty())
        commitNumbering(group().paragraph);
}

void Reader::skipGroup()
{
    // The group is popped here rather than by a groupEnd token in read's loop.
    m_tokens.skipGroup(); // at the end of the input the loop ends on its own
    closeGroup();
}

void Reader::symbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // An escaped brace or backslash is a literal byte and is queued with the surrounding text.
        appendBytes(std::string_view(&symbol, 1));
        break;
    case '~':
        deliver("\u00A0");
        break;
    case '_':
        deliver("\u2011");
        break;
    case '*':
        m_ignorable = true;
        break;
    case '\n':
    case '\r':
        endParagraph(); // a backslash before a line end is \par; the Cocoa text system writes it so
        break;
    case '\t':
        deliver("\t");
        break;
    default: // \- optional hyphen, \: index subentry, \| formula character
        break;
    }
}

void Reader::text(std::string_view bytes)
{
    // The fallback can start inside a text token: with one byte left to skip, "?abc" keeps "abc".
    if (m_fallbackToSkip > 0) {
        const std::size_t skipped = std::min(m_fallbackToSkip, bytes.size());
        bytes.remove_prefix(skipped);
        m_fallbackToSkip -= skipped;
    }
    // Line ends in RTF are layout, not text; other control characters are noise (LibreOffice ends
    // its clipboard RTF with a NUL). Tabs are tabs: the Cocoa text system writes them as they are.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A control character other than a tab ends the current piece and is dropped: "a\r\nb"
        // gives "a", "" and "b", which join to "ab".
        if (byte < 0x20 && byte != '\t') {
            appendBytes(bytes.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    appendBytes(bytes.substr(begin));
}

void Reader::unicode(std::int32_t value)
{
    if (value < 0)
        value += 65536; // RTF writes values past 32767 as negative 16-bit numbers
    if (value < 0 || value > 0xFFFF) {
        deliverScalar(U'\uFFFD');
        return;
    }
    const auto unit = static_cast<char16_t>(value);
    // A high surrogate waits for the next unit; a second high surrogate in a row replaces the
    // first with U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (m_highSurrogate)
            deliverScalar(U'\uFFFD');
        m_highSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!m_highSurrogate) {
            deliverScalar(U'\uFFFD');
            return;
        }
        // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const char32_t scalar = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) +
                                (static_cast<char32_t>(unit) - 0xDC00);
        m_highSurrogate = 0;
        deliverScalar(scalar);
        return;
    }
    deliverScalar(unit);
}

int Reader::currentCodePage() const
{
    const Group& g = m_stack.back();
    int codePage = 0;
    // Inside the font table the text is a font name and is read in that entry's code page;
    // elsewhere the group's font is used, or the \deff font while none is set.
    if (g.destination == Destination::fontTable) {
        codePage = m_fonts.entryCodePage();
    } else if (const RTFFont* font = m_fonts.find(g.character.font >= 0 ? g.character.font : m_defaultFont)) {
        codePage = font->codePage;
    }
    // A font without a code page, or no font at all, falls back to the document's code page.
    return codePage > 0 ? codePage : m_documentCodePage;
}

void Reader::appendBytes(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const int codePage = currentCodePage();
    // The buffer holds one code page at a time, so the bytes before a change are decoded with
    // their own page.
    if (!m_bytes.empty() && codePage != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes);
}

void Reader::flushBytes()
{
    if (m_bytes.empty())
        return;
    m_decoded.clear();
    m_decoder.decode(m_bytes, m_bytesCodePage, m_decoded);
    m_bytes.clear();
    deliver(m_decoded);
}

void Reader::deliverScalar(char32_t scalar)
{
    std::string utf8;
    text::appendUTF8(utf8, scalar);
    deliver(utf8);
}

void Reader::deliver(std::string_view utf8)
{
    // Any delivery while a high surrogate waits means its low half never came. The flag is cleared
    // before the nested call, so that call does not come back here.
    if (m_highSurrogate) { // a lone high surrogate
        m_highSurrogate = 0;
        deliver("\uFFFD");
    }
    Group& g = group();
    // Only the first delivery after an attachment is checked, and the flag is cleared whether or
    // not the sign is there.
    if (m_attachmentSignPending) { // the Cocoa text system's "¬" after an attachment is the attachment
        m_attachmentSignPending = false;
        if (utf8.starts_with("\u00AC"))
            utf8.remove_prefix(std::string_view("\u00AC").size());
    }
    switch (g.destination) {
    case Destination::text:
        if (!g.hidden)
            m_builder.appendText(utf8, g.character);
        break;
    case Destination::fontTable:
        m_fonts.appendName(utf8);
        break;
    case Destination::levelText:
        m_lists.appendLevelText(utf8);
        break;
    case Destination::levelMarker:
        m_lists.appendLevelMarker(utf8);
        break;
    case Destination::fieldInstruction:
        // The instruction field is set only by \fldinst inside a \field group; otherwise the
        // instruction text is dropped.
        if (g.instructionField >= 0) {
            std::string& instruction = m_fields[static_cast<std::size_t>(g.instructionField)].instruction;
            if (instruction.size() < maxInstruction)
                instruction.append(utf8);
        }
        break;
    case Destination::listMarker:
        m_builder.appendMarkerText(utf8);
        break;
    case Destination::numberTextBefore:
        m_numbering.appendTextBefore(utf8);
        break;
    case Destination::numberTextAfter:
        m_numbering.appendTextAfter(utf8);
        break;
    default:
        break;
    }
}

void Reader::endParagraph()
{
    Group& g = group();
    // \par inside the font table, a marker or any other destination does not end a paragraph.
    if (g.destination == Destination::text)
        m_builder.endParagraph(g.paragraph, g.character);
}

int Reader::linkOfField(int field)
{
    Field& entry = m_fields[static_cast<std::size_t>(field)];
    // Each field's instruction is parsed only once; after that the builder's link index, or -1, is
    // reused for every result run.
    if (entry.link == -2) {
        const auto target = hyperlinkTarget(entry.instruction);
        entry.link = target ? m_builder.addLink(*target) : -1;
    }
    return entry.link;
}

void Reader::commitNumbering(RTFParagraphFormat& paragraph)
{
    paragraph.oldList = m_builder.addOldListFormat(m_numbering.format());
}

} // namespace rtf_reader_detail

std::optional<AttributedString> readRTF(std::string_view rtf)
{
    // White space may come before "{\rtf". The Reader gets the input from that brace on, and read
    // consumes the brace first.
    const std::size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || rtf.substr(start, 5) != "{\\rtf")
        return std::nullopt;
    return rtf_reader_detail::Reader(rtf.substr(start)).read();
}

} // namespace brimla::rich
