#pragma once

#include <QStyledItemDelegate>

namespace brimla {

// Draws a row of the history window: the icon or thumbnail, the title and how long ago it was
// copied; on the highlighted or hovered row, the "Paste" hint and the delete button.
class HistoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the delete button of a row is drawn.
    static QRect deleteButtonRect(const QRect& row);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace brimla
