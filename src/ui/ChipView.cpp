/*
 * Lays out a chip as two labels placed by hand in a fixed-height widget and paints its rounded
 * background itself. Every state change (enabling, hovering, palette) goes through
 * updateAppearance, which recolours the label texts and schedules a repaint. paintEvent then picks
 * the background from the same state. widthFor repeats the constructor's width sum, so a row can
 * be measured before any chip exists.
 */
#include "ui/ChipView.h"

#include "ui/Palette.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace brimla {
namespace {

// Sizes scale linearly: fontScale 0.8 gives a 8 pt keycap and a 8.8 pt label.
QFont keycapFontAt(QFont font, double scale)
{
    font.setPointSizeF(10 * scale);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont labelFontAt(QFont font, double scale)
{
    font.setPointSizeF(11 * scale);
    return font;
}

// Totals 19; the constructor puts the keycap at x 7 and the label at keycap width + 12, that is 7
// + 5.
constexpr int paddings = 7 + 5 + 7; // before the keycap, between the texts, after the label

} // namespace

int ChipView::widthFor(const QString& keycap, const QString& label, double fontScale)
{
    // A default QFont, since no widget exists yet; the constructor measures with the widget's
    // font().
    const QFont base;
    return QFontMetrics(keycapFontAt(base, fontScale)).size(Qt::TextSingleLine, keycap).width() +
           QFontMetrics(labelFontAt(base, fontScale)).size(Qt::TextSingleLine, label).width() + paddings;
}

ChipView::ChipView(const QString& keycap, const QString& label, int height, Group group, QWidget* parent,
                   double fontScale)
    : QWidget(parent), m_group(group)
{
    setCursor(Qt::ArrowCursor);
    const QFont keycapFont = keycapFontAt(font(), fontScale);
    const QFont labelFont = labelFontAt(font(), fontScale);
    const QSize keycapSize = QFontMetrics(keycapFont).size(Qt::TextSingleLine, keycap);
    const QSize labelSize = QFontMetrics(labelFont).size(Qt::TextSingleLine, label);

    m_keycap = new QLabel(keycap, this);
    m_keycap->setFont(keycapFont);
    // Centred vertically: height 24 and text height 16 give y 4.
    m_keycap->setGeometry(7, (height - keycapSize.height()) / 2, keycapSize.width(), keycapSize.height());
    m_label = new QLabel(label, this);
    m_label->setFont(labelFont);
    m_label->setGeometry(keycapSize.width() + 12, (height - labelSize.height()) / 2, labelSize.width(),
                         labelSize.height());
    // A keycap 20 wide and a label 50 wide give a chip 89 wide.
    resize(keycapSize.width() + labelSize.width() + paddings, height);
    updateAppearance();
}

void ChipView::setChipEnabled(bool enabled)
{
    m_enabled = enabled;
    updateAppearance();
}

void ChipView::updateAppearance()
{
    const QPalette& appearance = palette();
    QColor text = appearance.color(QPalette::WindowText);
    // Resolved against the current palette, so the colour follows light or dark appearance.
    QColor keycap = Palette::keycap(m_group == Group::ai, m_hovering).resolve(appearance);
    // Disabled overrides group and hover: both texts derive from the window text, only their alpha
    // differs.
    if (!m_enabled) {
        keycap = text;
        keycap.setAlphaF(0.18f); // quaternary label
        text.setAlphaF(0.3f);    // tertiary label
    }
    setTextColour(*m_keycap, keycap);
    setTextColour(*m_label, text);
    update();
}

void ChipView::paintEvent(QPaintEvent*)
{
    const Palette::Tint tint = m_group == Group::ai ? Palette::Tint::ai : Palette::Tint::format;
    const Palette::Dynamic background =
        m_enabled ? Palette::fill(tint, m_hovering ? Palette::State::hover : Palette::State::rest)
                  : Palette::disabledChip();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Resolved at each paint, so a palette change shows on the next repaint.
    painter.setBrush(background.resolve(palette()));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}

void ChipView::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    updateAppearance();
}

void ChipView::leaveEvent(QEvent*)
{
    m_hovering = false;
    updateAppearance();
}

void ChipView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when disabled, so the press does not reach the parent.
    event->accept();
    if (m_enabled && onClick)
        onClick();
}

void ChipView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the label colours need redoing here; the background is resolved at paint time.
    if (event->type() == QEvent::PaletteChange)
        updateAppearance();
}

} // namespace brimla
