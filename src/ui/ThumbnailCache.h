#pragma once

#include "adapters/x11/QtMainQueue.h"
#include "base/BackgroundWorkers.h"
#include "base/Bytes.h"
#include "base/TaskRunner.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace brimla {

// Decoded thumbnails of image items, by item id: an image is decoded once, at thumbnail size, on a
// worker thread, so a large picture neither stalls the panel nor is decoded again next time.
class ThumbnailCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int side = 48; // pixels: the 20-point slot at up to twice the density

    // The thumbnail when at hand; otherwise starts decoding `bytes()` (read now, on the main thread)
    // and calls `ready` on the main thread once done. Failed decodes are remembered as empty.
    std::optional<QImage> find(const QString& key) const;
    void load(const QString& key, const std::function<std::optional<Bytes>()>& bytes,
              std::function<void(const QImage&)> ready);
    // Decodes at thumbnail size: formats that can (JPEG) decode scaled, others are scaled after.
    static QImage decode(const Bytes& bytes);

private:
    QHash<QString, QImage> m_images;
    QHash<QString, std::vector<std::function<void(const QImage&)>>> m_pending;
    // The cache's own queue: a decode that lands after the cache is gone went with it, since Qt drops
    // what was posted to a destroyed object. Declared before the workers, which stop first.
    QtMainQueue m_queue;
    BackgroundWorkers m_workers{std::max(1u, std::thread::hardware_concurrency())}; // one decode a core
    WorkerTaskRunner m_decoder{m_workers, m_queue};
};

} // namespace brimla
