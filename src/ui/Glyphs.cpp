/*
 * Draws a fixed set of single-colour line icons with QPainter, so they scale to any box and need
 * no icon files. drawGlyph lays each glyph out on a 16-unit grid inside the largest centred square
 * of the box, and restores the painter afterwards. glyphIcon renders that drawing into transparent
 * pixmaps at device pixel ratios 1 and 2 and gathers them into one QIcon.
 */
#include "ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace brimla {

void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour)
{
    const qreal side = std::min(box.width(), box.height());
    // The largest square that fits, centred: a 24 by 20 box gives a 20-unit side offset 2 to the
    // right, so u below is 1.25.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Drawn on a 16-unit grid.
    const qreal u = side / 16.0;
    const auto at = [&](qreal x, qreal y) { return QPointF(square.left() + x * u, square.top() + y * u); };
    const auto rect = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(square.left() + x * u, square.top() + y * u, w * u, h * u);
    };

    // Saved so that the pen, brush and composition mode a glyph sets do not leak into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroke width follows the grid but never drops under one pixel: u 1.25 gives 1.75, while an
    // 8-pixel box (u 0.5) still gets 1.0 rather than 0.7.
    QPen pen(colour, std::max<qreal>(1.0, 1.4 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::magnifier:
        painter.drawEllipse(rect(2, 2, 9, 9));
        painter.drawLine(at(10, 10), at(14, 14));
        break;
    case Glyph::clearField:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(rect(1, 1, 14, 14));
        // Clear mode erases the disc's pixels under the cross instead of painting them, so on the
        // transparent pixmaps of glyphIcon the cross comes out see-through.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, 1.6 * u, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(5.5, 5.5), at(10.5, 10.5));
        painter.drawLine(at(10.5, 5.5), at(5.5, 10.5));
        break;
    case Glyph::link:
        painter.drawRoundedRect(rect(1.5, 5.5, 7.5, 5), 2.5 * u, 2.5 * u);
        painter.drawRoundedRect(rect(7, 5.5, 7.5, 5), 2.5 * u, 2.5 * u);
        break;
    case Glyph::document: {
        QPainterPath page;
        page.moveTo(at(3, 1.5));
        page.lineTo(at(10, 1.5));
        page.lineTo(at(13, 4.5));
        page.lineTo(at(13, 14.5));
        page.lineTo(at(3, 14.5));
        page.closeSubpath();
        painter.drawPath(page);
        for (const qreal y : {6.5, 9.0, 11.5})
            painter.drawLine(at(5.5, y), at(10.5, y));
        break;
    }
    case Glyph::trash:
        painter.drawLine(at(2.5, 4), at(13.5, 4));
        painter.drawLine(at(6, 4), at(6.5, 2));
        painter.drawLine(at(6.5, 2), at(9.5, 2));
        painter.drawLine(at(9.5, 2), at(10, 4));
        painter.drawRoundedRect(rect(4, 4, 8, 10.5), 1.5 * u, 1.5 * u);
        painter.drawLine(at(6.7, 6.5), at(6.7, 12));
        painter.drawLine(at(9.3, 6.5), at(9.3, 12));
        break;
    case Glyph::returnKey:
        painter.drawLine(at(13, 3), at(13, 9));
        painter.drawLine(at(13, 9), at(3.5, 9));
        painter.drawLine(at(3.5, 9), at(6.5, 6));
        painter.drawLine(at(3.5, 9), at(6.5, 12));
        break;
    case Glyph::clipboard:
        painter.drawRoundedRect(rect(2.5, 2.5, 11, 12.5), 1.5 * u, 1.5 * u);
        painter.setBrush(colour);
        // The clip at the top is filled with the glyph colour while the board below stays an
        // outline.
        painter.drawRoundedRect(rect(5.5, 1, 5, 3), u, u);
        for (const qreal y : {7.0, 9.5, 12.0})
            painter.drawLine(at(5, y), at(11, y));
        break;
    case Glyph::viewfinder: {
        // Four corners of a frame around lines of text.
        const QPointF corners[4][3] = {{at(1.5, 5), at(1.5, 1.5), at(5, 1.5)},
                                       {at(11, 1.5), at(14.5, 1.5), at(14.5, 5)},
                                       {at(14.5, 11), at(14.5, 14.5), at(11, 14.5)},
                                       {at(5, 14.5), at(1.5, 14.5), at(1.5, 11)}};
        for (const auto& corner : corners)
            painter.drawPolyline(corner, 3);
        painter.drawLine(at(5, 6), at(11, 6));
        painter.drawLine(at(5, 8.5), at(11, 8.5));
        painter.drawLine(at(5, 11), at(9, 11));
        break;
    }
    case Glyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(at(8, 1.5));
        triangle.lineTo(at(15, 14));
        triangle.lineTo(at(1, 14));
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(at(8, 6), at(8, 9.5));
        // With the round-capped pen, this single point becomes the dot under the stroke.
        painter.drawPoint(at(8, 12));
        break;
    }
    }
    painter.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor& colour, int side)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        // Each pixmap has side times scale pixels but a device pixel ratio of scale, so the glyph
        // is still drawn into a side-by-side logical box; side 16 gives a 16-pixel and a 32-pixel
        // image, for normal and high-density screens.
        QPixmap pixmap(side * scale, side * scale);
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        drawGlyph(painter, glyph, QRectF(0, 0, side, side), colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace brimla
