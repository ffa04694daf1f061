#include "convert/markdown/MarkdownWriter.h"

#include "base/Regex.h"

namespace brimla {

namespace {

const Regex& numberedItemStart()
{
    static const Regex pattern(R"(^\d+[.)]\s)");
    return pattern;
}

const Regex& blockMarkerStart()
{
    static const Regex pattern(R"(^(#{1,6}\s|[-*+]\s|>))");
    return pattern;
}

// Both patterns need the first character to be a digit or one of "#-*+>". An ASCII first byte that
// is neither cannot match, which spares most paragraphs a trip through ICU; a non-ASCII one may be a
// digit of another script and goes to the patterns.
bool mayNeedEscape(std::string_view line)
{
    if (line.empty())
        return false;
    const auto first = static_cast<unsigned char>(line.front());
    if (first >= 0x80)
        return true;
    return (first >= '0' && first <= '9') ||
           std::string_view("#-*+>").find(static_cast<char>(first)) != std::string_view::npos;
}

} // namespace

std::string MarkdownWriter::escapeParagraphStart(std::string_view line)
{
    std::string escaped(line);
    if (!mayNeedEscape(line))
        return escaped;
    // Should ICU give up on the line (it runs out of memory, say), writing it unescaped beats
    // losing it.
    if (numberedItemStart().search(line).value_or(false)) {
        const std::size_t mark = line.find_first_of(".)");
        escaped.insert(mark, 1, '\\');
    } else if (blockMarkerStart().search(line).value_or(false)) {
        escaped.insert(0, 1, '\\');
    }
    return escaped;
}

std::string MarkdownWriter::join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace brimla
