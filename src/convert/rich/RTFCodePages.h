#pragma once

// The 8-bit text of RTF: a font's \fcharset names a Windows code page, \ansicpg the document's.
// Bytes are turned into UTF-8 through ICU's converters; single-byte pages through a table made
// once per page.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace brimla::rich {

// The code page of a font character set, or 0 when the document's code page applies (ANSI,
// default and symbol fonts).
int codePageForCharset(int charset);

// The code page RTF assumes when the document names none.
constexpr int defaultCodePage = 1252;

class RTFTextDecoder final {
public:
    RTFTextDecoder();
    ~RTFTextDecoder();
    RTFTextDecoder(const RTFTextDecoder&) = delete;
    RTFTextDecoder& operator=(const RTFTextDecoder&) = delete;

    // Appends the bytes, read in the code page, to `out` as UTF-8. An unknown code page reads as
    // 1252; a byte the page does not define becomes U+FFFD. Multi-byte pages need a character's
    // bytes in one call.
    void decode(std::string_view bytes, int codePage, std::string& out);

private:
    struct Page;
    Page& page(int codePage);

    std::map<int, std::unique_ptr<Page>> m_pages;
};

} // namespace brimla::rich
