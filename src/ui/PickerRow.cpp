/*
 * Builds one picker row as a fixed-width widget whose child labels are placed by hand from the
 * right edge inward: the badge first, then the optional tag, and the title fills what is left.
 * Colours come from recolour(), which sets the labels' text colours and stores the badge fill that
 * paintEvent draws behind the badge label. A palette change reruns recolour through
 * setHighlighted, so the row follows the appearance. Hover and press go to the onHover and onClick
 * callbacks when they are set.
 */
#include "ui/PickerRow.h"

#include "ui/Palette.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace brimla {
namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

PickerRow::PickerRow(const QString& badge, const QString& title, bool isImage, bool hasThumbnail,
                     const std::optional<QString>& tag, int height, QWidget* parent)
    : QWidget(parent), m_isImage(isImage)
{
    // The width is the class constant (388) and the row is never resized afterwards, so every
    // position below is an absolute offset within that width.
    resize(width, height);
    setCursor(Qt::ArrowCursor);
    if (hasThumbnail) {
        m_thumbnail = new QLabel(this);
        // The thumbnail is a square of side height - 8 with 4 px above and below; a 48 px row
        // gives a 40x40 square at (8, 4).
        m_thumbnail->setGeometry(8, 4, height - 8, height - 8);
        m_thumbnail->setAlignment(Qt::AlignCenter);
    }

    m_badge = new QLabel(badge, this);
    QFont badgeFont = font();
    badgeFont.setPointSizeF(11);
    badgeFont.setWeight(QFont::DemiBold);
    badgeFont.setStyleHint(QFont::Monospace);
    m_badge->setFont(badgeFont);
    m_badge->setAlignment(Qt::AlignCenter);
    // The badge is 18x18 and sits 8 px from the right edge: with width 388 it spans x 362 to 380,
    // centred vertically.
    m_badge->setGeometry(width - 18 - 8, (height - 18) / 2, 18, 18);

    // rightEdge is where the title must stop. It starts 6 px left of the badge (388 - 18 - 8 - 6 =
    // 356) and moves further left past the tag if there is one.
    int rightEdge = width - 18 - 8 - 6;
    if (tag) {
        m_tag = new QLabel(*tag, this);
        QFont tagFont = font();
        tagFont.setPointSizeF(9);
        tagFont.setWeight(QFont::Medium);
        m_tag->setFont(tagFont);
        m_tag->setAlignment(Qt::AlignCenter);
        const QSize fit = QFontMetrics(tagFont).size(Qt::TextSingleLine, *tag);
        // Ten extra pixels, five on each side, leave room around the text for the rounded tag
        // background that paintEvent draws.
        const int tagWidth = fit.width() + 10;
        m_tag->setGeometry(rightEdge - tagWidth, (height - fit.height()) / 2, tagWidth, fit.height());
        // A tag whose text is 30 px wide gets tagWidth 40 and spans 316 to 356, so the title now
        // stops at 310.
        rightEdge = rightEdge - tagWidth - 6;
    }

    m_title = new QLabel(this);
    QFont titleFont = font();
    titleFont.setPointSizeF(12);
    m_title->setFont(titleFont);
    // With a thumbnail the title starts 8 px after it; a 48 px row gives 8 + 40 + 8 = 56. Without
    // one it starts at 10.
    const int x = hasThumbnail ? 8 + (height - 8) + 8 : 10;
    const int titleHeight = QFontMetrics(titleFont).height();
    m_title->setGeometry(x, (height - titleHeight) / 2, rightEdge - x, titleHeight);
    const QString shown = title.isEmpty() ? QStringLiteral("(empty)") : title;
    // Eliding to the remaining width keeps the title from running under the tag or badge; an empty
    // title shows the placeholder instead.
    m_title->setText(QFontMetrics(titleFont).elidedText(shown, Qt::ElideRight, rightEdge - x));
    recolour();
}

void PickerRow::setHighlighted(bool on)
{
    m_highlighted = on;
    recolour();
    update();
}

void PickerRow::setThumbnail(const QImage& image)
{
    if (!m_thumbnail)
        return;
    const int side = m_thumbnail->width();
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = QPixmap::fromImage(
        image.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(ratio);
    // Rounded corners of radius 4, clipped.
    QPixmap rounded(scaled.size());
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The painter on a ratio-tagged pixmap works in logical units, hence the division by the
    // ratio.
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(scaled.size()) / ratio), 4, 4);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, scaled);
    painter.end();
    m_thumbnail->setPixmap(rounded);
}

void PickerRow::recolour()
{
    const QPalette& appearance = palette();
    const QColor label = appearance.color(QPalette::WindowText);
    const QColor badgeBackground =
        (m_highlighted ? Palette::badgeHighlighted() : Palette::badge()).resolve(appearance);
    const QColor badgeText = m_highlighted ? Palette::badgeTextHighlighted().resolve(appearance) : label;
    // Text colours through the labels' palettes and backgrounds painted by the row: style sheets
    // would cost the panel a style sheet pass for every label each time it opens.
    setTextColour(*m_badge, badgeText);
    // Kept rather than applied, because the badge background is painted by paintEvent underneath
    // the label.
    m_badgeBackground = badgeBackground;
    if (m_tag)
        setTextColour(*m_tag, Palette::tagText().resolve(appearance));
    // Rows for images show their title dimmed to 55% alpha.
    setTextColour(*m_title, m_isImage ? withAlpha(label, 0.55) : label);
    update();
}

void PickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_highlighted) {
        painter.setBrush(Palette::rowHighlight().resolve(palette()));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    painter.setBrush(m_badgeBackground);
    painter.drawRoundedRect(QRectF(m_badge->geometry()), 4, 4);
    if (m_tag) {
        painter.setBrush(Palette::tagBackground().resolve(palette()));
        painter.drawRoundedRect(QRectF(m_tag->geometry()), 3, 3);
    }
}

void PickerRow::enterEvent(QEnterEvent*)
{
    if (onHover)
        onHover();
}

void PickerRow::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from propagating to the parent panel.
    event->accept();
    if (onClick)
        onClick();
}

void PickerRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Reapplying the current highlight reruns recolour, so every colour resolves against the new
    // palette.
    if (event->type() == QEvent::PaletteChange)
        setHighlighted(m_highlighted);
}

} // namespace brimla
