#pragma once

// Rich text out as RTF that our RTF reader reads back to the same rich text and that word
// processors open with their formatting: fonts and sizes, bold, italic, strike-through, links as
// HYPERLINK fields, lists in a list table (each item's marker text in a \listtext group), tables
// as rows of cells, line breaks, and any Unicode text.
//
// Limits: list nesting deeper than RTF's nine levels is written at the ninth; a table inside a table
// cell is written as paragraphs of the outer cell; each list level takes the marker format of the
// first list met at that level under the same outermost list.

#include "convert/rich/AttributedString.h"

#include <string>

namespace brimla::rich {

std::string writeRTF(const AttributedString& text);

} // namespace brimla::rich
