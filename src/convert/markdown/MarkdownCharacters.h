#pragma once

// Characters of Markdown text for the converter in MarkdownToHTML.h: user-perceived characters
// (extended grapheme clusters) over UTF-8, their classes and HTML escaping.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::markdown {

// Set in a character's code when the character holds more than one scalar: "*" followed by a
// combining accent is one character, and it is not the delimiter "*".
constexpr char32_t compoundCharacter = 0x8000'0000;

// The choices of character classes, applied to a character's first scalar: "white space" is
// Unicode's White_Space property (the spaces-and-newlines class of base/Text.h, which is also
// what \s means to ICU), a letter is Unicode Alphabetic and a digit is a decimal digit (Nd), so
// that "snake_case" in any script keeps its underscores.
bool isWhiteSpace(char32_t code);
bool isWordCharacter(char32_t code); // a letter, a digit or "_"

// The characters of a text, indexed. Pure ASCII text (the common case) is its own index; other
// text gets a code and a byte offset per character, from a walk over its scalars when every
// scalar is one character on its own, else from ICU's character boundaries. Offsets are 32-bit:
// a text is less than 4 GiB.
class Characters final {
public:
    explicit Characters(std::string_view text);

    std::size_t size() const { return m_count; }
    // The character at `index`: its scalar when it is a single scalar, else its first scalar with
    // compoundCharacter set. Equal to an ASCII character only when it is exactly that character.
    char32_t at(std::size_t index) const
    {
        return m_codes.empty() ? static_cast<unsigned char>(m_text[index]) : m_codes[index];
    }
    // The byte offset at which the character at `index` begins; size() gives the text's length.
    std::size_t offset(std::size_t index) const { return m_offsets.empty() ? index : m_offsets[index]; }
    // The bytes of the characters [from, to).
    std::string_view slice(std::size_t from, std::size_t to) const
    {
        return m_text.substr(offset(from), offset(to) - offset(from));
    }
    std::string_view text() const { return m_text; }

private:
    std::string_view m_text;
    std::size_t m_count = 0;
    std::vector<char32_t> m_codes;
    std::vector<std::uint32_t> m_offsets;
};

// Character boundaries next to an ASCII byte, decided from its neighbouring scalar alone (exact
// under Unicode's boundary rules: no ASCII character joins a cluster except through CR LF, a
// following extending mark, or a preceding prepended concatenation mark).
// True when the ASCII byte at `index` is a character of its own up to its end.
bool endsCharacter(std::string_view text, std::size_t index);
// True when a character begins at the ASCII byte at `index`.
bool beginsCharacter(std::string_view text, std::size_t index);

// True when the text's first characters are exactly the ASCII characters of `prefix`.
bool beginsWith(std::string_view text, std::string_view prefix);
// True when the text's last characters are exactly the ASCII characters of `suffix`.
bool endsWith(std::string_view text, std::string_view suffix);

// Appends the text with "&", "<", ">" and the double quote escaped.
void appendEscaped(std::string& out, std::string_view text);

} // namespace brimla::markdown
