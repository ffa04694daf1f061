/*
 * Holds the history window's rows as a flat Qt list model and answers the roles that
 * HistoryRowDelegate paints from. Rows are replaced whole or appended at the end. The highlighted
 * row is tracked by item id, so the highlight survives a reset when the same id is listed again.
 * Thumbnails come from the shared ThumbnailCache, loaded on first request and repainted when
 * ready, and paging is delegated to the hasMore and loadMore callbacks.
 */
#include "ui/HistoryListModel.h"

#include "ui/ThumbnailCache.h"

#include <QImage>
#include <QPointer>

namespace brimla {

HistoryListModel::HistoryListModel(ThumbnailCache& thumbnails, QObject* parent)
    : QAbstractListModel(parent), m_thumbnails(thumbnails)
{
}

void HistoryListModel::setRows(std::vector<HistoryRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void HistoryListModel::appendRows(std::vector<HistoryRow> rows)
{
    if (rows.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // Announces the new index range before inserting: 50 rows plus 25 more gives rows 50 through
    // 74.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void HistoryListModel::setHighlighted(const QString& id)
{
    if (id == m_highlighted)
        return;
    // Both the old and the new row are repainted; rowChanged skips -1, so an empty or unlisted id
    // on either side is harmless.
    const int before = indexOf(m_highlighted);
    m_highlighted = id;
    rowChanged(before);
    rowChanged(indexOf(id));
}

const HistoryRow* HistoryListModel::row(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(index)];
}

int HistoryListModel::indexOf(const QString& id) const
{
    // An empty id never matches, which is how no highlight is represented.
    if (id.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    const HistoryRow* shown = row(index.row());
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case titleRole:
        return shown->title;
    case dateRole:
        return shown->date;
    case kindRole:
        return static_cast<int>(shown->kind);
    case highlightedRole:
        return shown->id == m_highlighted;
    case Qt::ToolTipRole:
        return shown->kind == HistoryRow::Kind::image ? QVariant(QStringLiteral("Image")) : QVariant();
    case thumbnailRole: {
        if (shown->kind != HistoryRow::Kind::image)
            return {};
        if (auto image = m_thumbnails.find(shown->id))
            return *image;
        // Decoded off the main thread; the row is drawn again once it is ready.
        QPointer<HistoryListModel> self(const_cast<HistoryListModel*>(this));
        const QString id = shown->id;
        m_thumbnails.load(id, shown->imageBytes, [self, id](const QImage&) {
            if (self)
                self->rowChanged(self->indexOf(id));
        });
        return {};
    }
    default:
        return {};
    }
}

bool HistoryListModel::canFetchMore(const QModelIndex& parent) const
{
    // Without a hasMore callback the view is told there is nothing more to fetch.
    return !parent.isValid() && hasMore && hasMore();
}

void HistoryListModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && loadMore)
        loadMore();
}

void HistoryListModel::rowChanged(int index)
{
    if (index < 0)
        return;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed);
}

} // namespace brimla
