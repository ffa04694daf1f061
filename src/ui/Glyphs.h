#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace brimla {

// The small line icons of the windows, drawn rather than taken from an icon theme, which a minimal
// desktop may not have.
enum class Glyph {
    magnifier,  // search
    clearField, // a cross in a filled circle
    link,       // a text that is an address
    document,   // other text
    trash,      // delete
    returnKey,  // the paste hint
    clipboard,  // the empty history
    viewfinder, // capture text from the screen
    warning,    // a triangle with an exclamation mark
};

// Draws the glyph into `box` (kept square, centred) in one colour.
void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour);
// The glyph as an icon of `side` pixels.
QIcon glyphIcon(Glyph glyph, const QColor& colour, int side);

} // namespace brimla
