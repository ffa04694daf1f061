#pragma once

#include "base/Bytes.h"

#include <QAbstractListModel>
#include <functional>
#include <optional>
#include <vector>

namespace brimla {

class ThumbnailCache;

// One row of the history window's list, as it is drawn.
struct HistoryRow {
    enum class Kind { text, link, image };
    QString id; // the item's UUID
    QString title;
    QString date;
    Kind kind = Kind::text;
    // The image's bytes, read when its thumbnail is first needed.
    std::function<std::optional<Bytes>()> imageBytes;
};

// The rows of the history window: only those on screen are drawn, so a long search result costs
// no more than a short one. More rows are asked for when the list is scrolled to its end.
class HistoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { titleRole = Qt::UserRole + 1, dateRole, kindRole, highlightedRole, thumbnailRole };

    explicit HistoryListModel(ThumbnailCache& thumbnails, QObject* parent = nullptr);

    void setRows(std::vector<HistoryRow> rows);
    void appendRows(std::vector<HistoryRow> rows);
    void setHighlighted(const QString& id);
    const HistoryRow* row(int index) const;
    // -1 when the id is not listed.
    int indexOf(const QString& id) const;

    // Whether more rows can be read, and how.
    std::function<bool()> hasMore;
    std::function<void()> loadMore;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void rowChanged(int index);

    ThumbnailCache& m_thumbnails;
    std::vector<HistoryRow> m_rows;
    QString m_highlighted;
};

} // namespace brimla
