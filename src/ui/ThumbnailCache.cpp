/*
 * Keeps decoded thumbnails by key and allows at most one decode in flight per key. load queues the
 * caller's callback under the key. Only the first caller for a key reads the bytes and hands a
 * decode to the worker runner. The continuation that runner returns stores the image and calls
 * every queued callback. find looks only in the stored images, so a caller asks find first and
 * falls back to load.
 */
#include "ui/ThumbnailCache.h"

#include <QBuffer>
#include <QImageReader>
#include <memory>

namespace brimla {

std::optional<QImage> ThumbnailCache::find(const QString& key) const
{
    auto found = m_images.constFind(key);
    if (found == m_images.constEnd())
        return std::nullopt;
    return *found;
}

QImage ThumbnailCache::decode(const Bytes& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        // Fits the image inside a side-by-side square with its aspect ratio kept, so 480×120
        // becomes 48×12; expandedTo keeps a thin image such as 4800×10, which would round to 48×0,
        // at least one pixel high.
        const QSize scaled = size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    // A reader that ignores the scaled size returns full size and is scaled down here; a null
    // image from a failed read is returned as it is.
    if (!image.isNull() && (image.width() > side || image.height() > side))
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ThumbnailCache::load(const QString& key, const std::function<std::optional<Bytes>()>& bytes,
                          std::function<void(const QImage&)> ready)
{
    // operator[] creates the entry on the first call, so a second load for the same key before the
    // decode ends only adds its callback.
    auto& waiting = m_pending[key];
    waiting.push_back(std::move(ready));
    if (waiting.size() > 1)
        return; // already decoding
    // A null function or nullopt yields an empty image, which is stored and delivered like any
    // other result.
    auto encoded = std::make_shared<std::optional<Bytes>>(bytes ? bytes() : std::nullopt);
    m_decoder.run([this, key, encoded]() -> TaskRunner::Continuation {
        QImage image = *encoded ? decode(**encoded) : QImage();
        // Drops the encoded bytes on the worker as soon as they are decoded.
        encoded->reset();
        return [this, key, image] {
            m_images.insert(key, image);
            // take removes the waiting list before the callbacks run, so a load made from inside a
            // callback starts a new decode instead of joining this finished one.
            const auto callbacks = m_pending.take(key);
            for (const auto& callback : callbacks)
                if (callback)
                    callback(image);
        };
    });
}

} // namespace brimla
