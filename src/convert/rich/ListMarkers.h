#pragma once

// Marker formats of text lists in the text system's notation ("{disc}", "{decimal}.", "({lower-alpha})"):
// what an item's marker reads, and what kind of numbering a format stands for. The HTML importer
// writes markers into the text with them; the RTF writer describes list levels with them.

#include <string>
#include <string_view>

namespace brimla::rich {

enum class MarkerKind { bullet, decimal, lowerAlpha, upperAlpha, lowerRoman, upperRoman };

struct MarkerFormat {
    MarkerKind kind = MarkerKind::bullet;
    std::string prefix; // text before the number ("(" in "({decimal})")
    std::string suffix; // text after it ("." in "{decimal}.")
    std::string bullet; // the bullet character, for bullets
};

// Reads a marker format; an unknown name in braces is a bullet "•".
MarkerFormat parseMarkerFormat(std::string_view markerFormat);

// The marker an item shows: the bullet, or the number in the format's style with its prefix and
// suffix ("•", "3.", "c)", "iv."). Numbers that a style cannot write (zero or less for letters and
// Roman numerals, past 3999 for Roman numerals) are written in decimal, as browsers do.
std::string markerText(const MarkerFormat& format, long number);

// A positive number in letters, bijective base 26 from `first`: 1 is "a", 26 "z", 27 "aa".
std::string alphabeticNumeral(long number, char first);
// A number from 1 to 3999 in Roman numerals.
std::string romanNumeral(long number, bool upper);

} // namespace brimla::rich
