// Reading RTF for the rich-text converter; the conversion itself works on rich text from any source.

#include "convert/markdown/RTFToMarkdown.h"
#include "convert/rich/RTFReader.h"

namespace brimla {

std::optional<rich::AttributedString> RTFToMarkdown::load(std::string_view data)
{
    if (data.size() >= tooLargeBytes)
        return std::nullopt;
    // Clipboard data often ends with a C string's terminator (LibreOffice writes one).
    while (!data.empty() && data.back() == '\0')
        data.remove_suffix(1);
    return rich::readRTF(data);
}

std::optional<rich::AttributedString> RTFToMarkdown::load(const Bytes& data)
{
    return load(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

} // namespace brimla
