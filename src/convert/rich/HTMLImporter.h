#pragma once

// HTML into rich text, the way a browser lays it out: blocks become paragraphs, inline elements
// become runs, white space collapses outside preformatted text. Any HTML is accepted: what is not
// understood is read through, and what a browser does not show (head, scripts, styles, hidden
// elements) is left out.
//
// What the text carries:
// - Body text is Times New Roman at 12 points. Headings are bold, at the sizes browsers give them
//   over that body (2, 1.5, 1.17, 1, 0.83 and 0.67 em), rounded to half points so that RTF keeps
//   them: 24, 18, 14, 12, 10 and 8 points.
// - Code (code, pre, kbd, samp, tt) is Courier New at the size of the text around it.
// - Lists are text lists ("{disc}", "{circle}", "{square}" by nesting for unordered lists,
//   "{decimal}." for ordered ones); each item starts with its marker between tabs ("\t•\t",
//   "\t3.\t"), so the plain text still reads as a list.
// - Tables are table cells per paragraph, spans resolved; header cells are bold.
// - A line break is U+2028 inside its paragraph; a rule is an empty paragraph; an image is its alt
//   text, or U+FFFC without one.

#include "convert/html/HTMLTree.h"
#include "convert/rich/AttributedString.h"

#include <string_view>

namespace brimla::rich {

inline constexpr double bodyPointSize = 12.0;
inline constexpr std::string_view bodyFontFamily = "Times New Roman";
inline constexpr std::string_view monospaceFontFamily = "Courier New";

AttributedString importHTML(const HTMLDocument& document);
AttributedString importHTML(std::string_view html);

} // namespace brimla::rich
