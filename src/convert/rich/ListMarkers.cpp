/*
 * Turns a marker format such as "({lower-alpha})" into a prefix, a numbering kind or bullet, and a
 * suffix, then writes an item's marker from those and the item's number. Letters use bijective
 * base 26, Roman numerals a greedy largest-value-first table. markerText falls back to decimal
 * wherever those two cannot write the number.
 */
#include "convert/rich/ListMarkers.h"

#include <array>
#include <utility>

namespace brimla::rich {

MarkerFormat parseMarkerFormat(std::string_view markerFormat)
{
    MarkerFormat format;
    const std::size_t open = markerFormat.find('{');
    const std::size_t close = open == std::string_view::npos ? open : markerFormat.find('}', open);
    // Without a braced name the whole string is dropped: "1." or "{disc" gives a bare "•" with no
    // prefix or suffix.
    if (close == std::string_view::npos) {
        format.bullet = "\u2022";
        return format;
    }
    // Example "({lower-alpha})": open is 1 and close is 13, so the prefix is "(", the name
    // "lower-alpha" and the suffix ")".
    format.prefix = markerFormat.substr(0, open);
    format.suffix = markerFormat.substr(close + 1);
    const std::string_view name = markerFormat.substr(open + 1, close - open - 1);
    // "decimal-leading-zero" is read as plain decimal, without padding. Unknown names, "disc"
    // among them, keep their prefix and suffix around a "•".
    if (name == "decimal" || name == "decimal-leading-zero")
        format.kind = MarkerKind::decimal;
    else if (name == "lower-alpha" || name == "lower-latin")
        format.kind = MarkerKind::lowerAlpha;
    else if (name == "upper-alpha" || name == "upper-latin")
        format.kind = MarkerKind::upperAlpha;
    else if (name == "lower-roman")
        format.kind = MarkerKind::lowerRoman;
    else if (name == "upper-roman")
        format.kind = MarkerKind::upperRoman;
    else if (name == "circle")
        format.bullet = "\u25E6";
    else if (name == "square")
        format.bullet = "\u25AA";
    else if (name == "hyphen")
        format.bullet = "\u2043";
    else
        format.bullet = "\u2022";
    return format;
}

std::string markerText(const MarkerFormat& format, long number)
{
    std::string text;
    switch (format.kind) {
    case MarkerKind::bullet:
        // Bullet formats ignore the number.
        return format.prefix + format.bullet + format.suffix;
    case MarkerKind::lowerAlpha:
    case MarkerKind::upperAlpha:
        text = number > 0 ? alphabeticNumeral(number, format.kind == MarkerKind::lowerAlpha ? 'a' : 'A')
                          : std::to_string(number);
        break;
    case MarkerKind::lowerRoman:
    case MarkerKind::upperRoman:
        text = number > 0 && number < 4000 ? romanNumeral(number, format.kind == MarkerKind::upperRoman)
                                           : std::to_string(number);
        break;
    case MarkerKind::decimal:
        text = std::to_string(number);
        break;
    }
    // Numbered kinds all end here, with the same prefix and suffix around whichever text the case
    // produced.
    return format.prefix + text + format.suffix;
}

std::string alphabeticNumeral(long number, char first)
{
    std::string letters;
    while (number > 0) {
        // Decrementing first makes each digit run from 1 to 26 rather than 0 to 25. For 28: 27
        // gives 'b' and leaves 1, then 0 gives 'a', so the result is "ab". Zero or less gives an
        // empty string.
        --number;
        // Letters are prepended because the least significant one comes out first.
        letters.insert(letters.begin(), static_cast<char>(first + number % 26));
        number /= 26;
    }
    return letters;
}

std::string romanNumeral(long number, bool upper)
{
    static constexpr std::array<std::pair<int, const char*>, 13> numerals = {{{1000, "m"},
                                                                              {900, "cm"},
                                                                              {500, "d"},
                                                                              {400, "cd"},
                                                                              {100, "c"},
                                                                              {90, "xc"},
                                                                              {50, "l"},
                                                                              {40, "xl"},
                                                                              {10, "x"},
                                                                              {9, "ix"},
                                                                              {5, "v"},
                                                                              {4, "iv"},
                                                                              {1, "i"}}};
    std::string text;
    // Each value is subtracted as often as it fits; the subtractive pairs in the table make 1994
    // come out as "m", "cm", "xc", "iv".
    for (const auto& [value, letters] : numerals) {
        for (; number >= value; number -= value)
            text += letters;
    }
    if (upper) {
        // Shifting by the ASCII offset works because every letter in the table is a lowercase
        // ASCII letter.
        for (char& c : text)
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

} // namespace brimla::rich
