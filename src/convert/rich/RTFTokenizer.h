#pragma once

// Splits RTF into groups, control words, control symbols, hex bytes and runs of text. Knows
// nothing of what the words mean, except \binN, whose N bytes of raw data it steps over.
// Never reads past the input; every call advances, so a whole document takes linear time.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brimla::rich {

struct RTFToken {
    enum class Kind : std::uint8_t {
        end,
        groupStart,
        groupEnd,
        controlWord,   // text = the word's letters; parameter when hasParameter
        controlSymbol, // symbol = the character after the backslash
        hexByte,       // \'hh: byte
        text,          // text = raw bytes up to the next backslash or brace
    };
    Kind kind = Kind::end;
    std::string_view text;
    std::int32_t parameter = 0;
    bool hasParameter = false;
    char symbol = 0;
    std::uint8_t byte = 0;
};

class RTFTokenizer final {
public:
    explicit RTFTokenizer(std::string_view rtf) : m_input(rtf) {}

    RTFToken next();

    // Steps over the rest of the current group, its closing brace included, without tokenizing it
    // (pictures are mostly hex digits). False when the input ends first.
    bool skipGroup();

    std::size_t offset() const { return m_offset; }

    // Parameters beyond this magnitude are clamped; RTF's own are 16- or 32-bit.
    static constexpr std::int32_t parameterLimit = 1'000'000'000;

private:
    RTFToken readControl();

    std::string_view m_input;
    std::size_t m_offset = 0;
};

} // namespace brimla::rich
