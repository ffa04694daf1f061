#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

namespace brimla {

// One history row of the picker: digit badge, title, an optional thumbnail and an optional tag.
// Draws its highlight in the current appearance; hover and click go to the callbacks.
class PickerRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 388;

    PickerRow(const QString& badge, const QString& title, bool isImage, bool hasThumbnail,
              const std::optional<QString>& tag, int height, QWidget* parent);

    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }
    void setThumbnail(const QImage& image);
    bool hasThumbnailImage() const { return m_thumbnail && !m_thumbnail->pixmap().isNull(); }

    std::function<void()> onClick;
    std::function<void()> onHover;

    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_thumbnail = nullptr;
    QLabel* m_tag = nullptr;
    bool m_isImage = false;
    bool m_highlighted = false;
    QColor m_badgeBackground;
};

} // namespace brimla
