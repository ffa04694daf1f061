#include "history/ClipboardItem.h"

#include "base/RelativeDateFormatter.h"
#include "base/Text.h"

#include <cctype>

namespace brimla {
namespace {

constexpr std::size_t titleLength = 80;

bool isSchemeCharacter(unsigned char c)
{
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
}

// ASCII characters an address may hold (RFC 3986 unreserved, reserved and "%"). Characters beyond
// ASCII are accepted as they are, since addresses copied from browsers carry them unencoded.
bool isAddressCharacter(unsigned char c)
{
    if (c >= 0x80)
        return true;
    if (std::isalnum(c))
        return true;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// The scheme of an absolute address ("scheme:rest"), or none when the text does not parse as one.
std::optional<std::string> parseScheme(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!isSchemeCharacter(c))
            return std::nullopt;
        scheme += text::asciiLower(static_cast<char>(c));
    }
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!isAddressCharacter(c))
            return std::nullopt;
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return std::nullopt;
    }
    return scheme;
}

} // namespace

std::string ClipboardItem::displayTitle() const
{
    if (contentType == ClipboardContentType::image)
        return "Image";
    const std::string text = textContent.value_or("");
    const std::string collapsed = text::collapseSpacesAndNewlines(text::trimSpacesAndNewlines(text));
    if (text::graphemeCount(collapsed) > titleLength)
        return text::graphemePrefix(collapsed, titleLength) + "\u2026";
    return collapsed;
}

bool ClipboardItem::isURL() const
{
    if (contentType != ClipboardContentType::text || !textContent)
        return false;
    const std::string_view trimmed = text::trimSpacesAndNewlines(*textContent);
    if (text::containsSpaceOrNewline(trimmed))
        return false;
    const auto scheme = parseScheme(trimmed);
    return scheme && (*scheme == "http" || *scheme == "https");
}

std::string ClipboardItem::relativeDate(SystemTime now) const
{
    // One formatter for every record: creating one loads locale data.
    static const RelativeDateFormatter formatter;
    return formatter.format(createdAt, now);
}

} // namespace brimla
