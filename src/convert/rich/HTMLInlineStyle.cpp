/*
 * Reads an HTML style attribute one declaration at a time, in source order, so a later declaration
 * of a property overrides an earlier one; line-through is the exception and only ever turns on.
 * Values are compared after ASCII lowercasing, trimming and dropping any "!important" tail. An
 * unknown property or value leaves its field untouched. isMonospaceFamily is also callable on its
 * own, for a font element's face list.
 */
#include "convert/rich/HTMLInlineStyle.h"

#include "base/Text.h"

#include <array>
#include <charconv>
#include <string>

namespace brimla::rich {
namespace {

// Strips space, tab, newline, carriage return and form feed from both ends; an all-space value
// becomes empty.
std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Cuts at the first "!" whatever follows it, so "bold !important" reads as "bold".
std::string_view withoutImportant(std::string_view value)
{
    const std::size_t bang = value.find('!');
    return trimmed(bang == std::string_view::npos ? value : value.substr(0, bang));
}

// "bolder" and "lighter" are read as absolute bold and not bold, without regard to any inherited
// weight.
std::optional<bool> weight(std::string_view value)
{
    if (value == "bold" || value == "bolder")
        return true;
    if (value == "normal" || value == "lighter")
        return false;
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must fill the whole value: "700" is bold and "500" is not, while "700px" gives no
    // answer and leaves the weight unset.
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number >= 600; // semibold and heavier, as fonts draw them bold
}

} // namespace

bool isMonospaceFamily(std::string_view families)
{
    static constexpr std::array<std::string_view, 12> known = {
        "monospace", "ui-monospace",   "courier", "courier new",      "consolas",        "menlo",
        "monaco",    "lucida console", "sf mono", "dejavu sans mono", "liberation mono", "source code pro"};
    // The first family is the one that is drawn wherever it is installed.
    const std::string lower = text::asciiLowercased(families.substr(0, families.find(',')));
    std::string_view family = trimmed(lower);
    // A family wrapped in matching quotes, such as "'courier new'", is unwrapped and trimmed
    // again; a mismatched quote stays and then matches nothing.
    if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') &&
        family.back() == family.front())
        family = trimmed(family.substr(1, family.size() - 2));
    // Exact match only: an unlisted or misspelled family is not monospace.
    for (std::string_view name : known) {
        if (family == name)
            return true;
    }
    return false;
}

InlineStyle parseInlineStyle(std::string_view css)
{
    InlineStyle style;
    // Lowercasing once lets every comparison below use lowercase literals; the views taken below
    // point into `lower`, which outlives the loop.
    const std::string lower = text::asciiLowercased(css);
    std::size_t start = 0;
    while (start < lower.size()) {
        // Without a final ";" the last declaration runs to the end; the empty pieces between ";;"
        // have no colon and are skipped.
        const std::size_t end = std::min(lower.find(';', start), lower.size());
        const std::string_view declaration = std::string_view(lower).substr(start, end - start);
        start = end + 1;
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = trimmed(declaration.substr(0, colon));
        const std::string_view value = withoutImportant(declaration.substr(colon + 1));
        if (property == "font-weight") {
            if (const auto bold = weight(value))
                style.bold = bold;
        } else if (property == "font-style") {
            if (value == "italic" || value.starts_with("oblique"))
                style.italic = true;
            else if (value == "normal")
                style.italic = false;
        } else if (property == "text-decoration" || property == "text-decoration-line") {
            // A decoration reaches into every descendant; none of them can take it off again.
            if (value.find("line-through") != std::string_view::npos)
                style.strike = true;
        } else if (property == "font-family") {
            // Any font-family assigns a value, so a non-monospace family gives an explicit false
            // rather than leaving the field unset.
            style.monospace = isMonospaceFamily(value);
        } else if (property == "display") {
            // Assigned, not or-ed: a later display declaration with another value clears hiding
            // again.
            style.hidden = value == "none";
        }
    }
    return style;
}

} // namespace brimla::rich
