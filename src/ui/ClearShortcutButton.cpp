/*
 * Draws a round clear button as a filled disc with a cross cut out of it. At rest it uses a faint
 * label colour; while the pointer is over it, it uses a stronger hover colour. The enter and leave
 * handlers keep the hover flag that paintEvent reads, and they repaint on each change.
 */
#include "ui/ClearShortcutButton.h"

#include <QPainter>
#include <QPainterPath>

namespace brimla {
namespace {

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a window colour below the midpoint counts as a dark palette
    // and picks the lighter of the two hover colours.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

ClearShortcutButton::ClearShortcutButton(QWidget* parent) : QAbstractButton(parent)
{
    setToolTip(QStringLiteral("Clear shortcut"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ClearShortcutButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ClearShortcutButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ClearShortcutButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    if (m_hovered) {
        colour = isDark(palette()) ? QColor(0xF7, 0xA1, 0xA6) : QColor(0xAA, 0x18, 0x22);
    } else {
        // The tertiary label colour: the label colour, faint.
        colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.3f);
    }
    // A filled circle with the cross cut out of it.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPointF centre = circle.center();
    // For the 16-pixel size hint the disc is 14 wide, so each arm reaches 2.52 from the centre and
    // the stroke set below is 1.68 wide.
    const double arm = circle.width() * 0.18;
    QPainterPath cross;
    QPainterPathStroker stroker;
    stroker.setWidth(circle.width() * 0.12);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath lines;
    lines.moveTo(centre + QPointF(-arm, -arm));
    lines.lineTo(centre + QPointF(arm, arm));
    lines.moveTo(centre + QPointF(arm, -arm));
    lines.lineTo(centre + QPointF(-arm, arm));
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc.subtracted(stroker.createStroke(lines)), colour);
}

} // namespace brimla
