/*
 * Paints each history row from the model's roles and gives every row the same fixed height, which
 * the list relies on for uniform item sizes. The row is inset a few pixels and filled with a
 * rounded highlight when highlighted or hovered. It then shows a thumbnail or glyph and a two-line
 * block of title and date, plus a paste hint and a trash glyph on an active row. deleteButtonRect
 * is static, so the window's click handling and this delegate's tooltip hit-test the same square
 * the painter uses.
 */
#include "ui/HistoryRowDelegate.h"

#include "ui/Glyphs.h"
#include "ui/HistoryListModel.h"
#include "ui/Palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace brimla {
namespace {

constexpr int sideInset = 6;
constexpr int iconSide = 24;

QColor faded(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(11.5);
    return font;
}

QFont smallFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(9);
    return font;
}

} // namespace

QRect HistoryRowDelegate::deleteButtonRect(const QRect& row)
{
    // A 22-pixel square ending 15 pixels short of the right edge and centred vertically: for a row
    // spanning x 0 to 399 and y 0 to 43 it covers x 363 to 384 and y 10 to 31.
    return QRect(row.right() - sideInset - 8 - 22, row.center().y() - 11, 22, 22);
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

void HistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const QPalette& appearance = option.palette;
    const QColor text = appearance.color(QPalette::WindowText);
    const bool highlighted = index.data(HistoryListModel::highlightedRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const auto kind = static_cast<HistoryRow::Kind>(index.data(HistoryListModel::kindRole).toInt());
    const QRect row = option.rect.adjusted(sideInset, 1, -sideInset, -1);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (highlighted || hovered) {
        painter->setPen(Qt::NoPen);
        QColor fill = Palette::rowHighlight().resolve(appearance);
        // A row that is only hovered gets the highlight colour at half its alpha, so the keyboard
        // highlight stays distinct.
        if (!highlighted)
            fill.setAlphaF(fill.alphaF() * 0.5f);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(row), 6, 6);
    }

    // The icon: the picture itself for an image, else what kind of text it is.
    const QRect icon(row.left() + 8, row.center().y() - iconSide / 2, iconSide, iconSide);
    const QImage thumbnail = index.data(HistoryListModel::thumbnailRole).value<QImage>();
    if (!thumbnail.isNull()) {
        // Scaled to fit the 24-pixel icon box keeping its aspect ratio, so a 200 by 100 image
        // draws at 24 by 12. It is centred, nudged one pixel right and down, and given 3-pixel
        // rounded corners.
        const QSize fitted = thumbnail.size().scaled(icon.size(), Qt::KeepAspectRatio);
        const QRect target(icon.center().x() - fitted.width() / 2 + 1,
                           icon.center().y() - fitted.height() / 2 + 1, fitted.width(), fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(QRectF(target), 3, 3);
        painter->setClipPath(clip);
        painter->drawImage(target, thumbnail);
        // Clipping is turned off again so the glyphs and text drawn after this are not cut to the
        // thumbnail.
        painter->setClipping(false);
    } else {
        const Glyph glyph = kind == HistoryRow::Kind::link ? Glyph::link : Glyph::document;
        drawGlyph(*painter, glyph, QRectF(icon).adjusted(3, 3, -3, -3), faded(text, 0.6));
    }

    // Right edge of the text block; on an active row it moves left of the paste hint, so a long
    // title is elided before it.
    int right = row.right() - 8;
    if (highlighted || hovered) {
        // The delete button, and before it the hint that Return pastes.
        const QRect trash = deleteButtonRect(option.rect);
        drawGlyph(*painter, Glyph::trash, QRectF(trash).adjusted(4, 4, -4, -4), faded(text, 0.65));
        const QFont hintFont = smallFont(option.font);
        const QString hint = QStringLiteral("Paste");
        const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(hint);
        // Laid out right to left from the delete button: a 6-pixel gap, the 14-pixel return glyph,
        // 3 pixels, then the hint text at its own width.
        const QRect returnGlyph(trash.left() - 6 - 14, option.rect.center().y() - 7, 14, 14);
        drawGlyph(*painter, Glyph::returnKey, QRectF(returnGlyph), faded(text, 0.55));
        const QRect hintBox(returnGlyph.left() - 3 - hintWidth, row.top(), hintWidth, row.height());
        painter->setFont(hintFont);
        painter->setPen(faded(text, 0.55));
        painter->drawText(hintBox, Qt::AlignVCenter | Qt::AlignLeft, hint);
        right = hintBox.left() - 8;
    }

    const int left = icon.right() + 10;
    const QFont title = titleFont(option.font);
    const QFont small = smallFont(option.font);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics smallMetrics(small);
    const int block = titleMetrics.height() + smallMetrics.height();
    // Title and date are stacked, and the pair is centred on the row's middle.
    const int top = row.center().y() - block / 2;
    painter->setFont(title);
    painter->setPen(kind == HistoryRow::Kind::image ? faded(text, 0.6) : text);
    const QString titleText = index.data(HistoryListModel::titleRole).toString();
    // An empty title is shown as a placeholder, and a long one is cut with an ellipsis to the
    // width left.
    painter->drawText(QRect(left, top, right - left, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(titleText.isEmpty() ? QStringLiteral("(empty)") : titleText,
                                              Qt::ElideRight, right - left));
    painter->setFont(small);
    painter->setPen(faded(text, 0.5));
    painter->drawText(QRect(left, top + titleMetrics.height(), right - left, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(HistoryListModel::dateRole).toString());
    painter->restore();
}

bool HistoryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only tooltip events over the delete square are answered here; every other event goes to the
    // default handling.
    if (event->type() == QEvent::ToolTip && deleteButtonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Delete (\u2325\u232b)"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace brimla
