#pragma once

#include "picker/PickerView.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

namespace brimla {

class ChipView;
class PickerRow;

// The picker's window: floating above others, frameless, out of the taskbar, on every desktop; it
// takes the keyboard when shown and reports a loss of focus (a click in another window) as a click
// elsewhere. Keys go to the events as virtual key codes.
class KeyablePanel final : public QWidget {
    Q_OBJECT
public:
    explicit KeyablePanel(double height);

    PickerEvents* events = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Decoded thumbnails of image items, by item id: an image is decoded once, at thumbnail size, on a
// pool thread, so a large picture neither stalls the panel nor is decoded again next time.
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
};

// The panel the controller shows (the Qt PickerView): builds the rows, chips and detail line from
// the controller's content and places them by the picker's measures.
class PickerPanel final : public QObject, public PickerView {
    Q_OBJECT
public:
    PickerPanel();
    ~PickerPanel() override;

    std::vector<picker_layout::PickerScreen> screens() override;
    Point pointerLocation() override;
    void present(const PickerContent& content, Point origin, PickerEvents& events) override;
    void setHighlightedRow(std::optional<std::size_t> index) override;
    void setChipEnabled(PickerChip chip, bool enabled) override;
    void setDetail(const std::string& detail) override;
    void close() override;

    // Loads what the first panel would otherwise load while the user waits (its fonts at their
    // sizes, the widgets' style), by laying out a row and a chip that are never shown.
    static void warmUp();

    // The window while shown, for tests and screenshots.
    QWidget* window() const { return m_window.data(); }
    ThumbnailCache& thumbnails() { return m_thumbnails; }

private:
    void build(const PickerContent& content, PickerEvents& events);

    QPointer<KeyablePanel> m_window;
    std::vector<PickerRow*> m_rows;
    std::map<PickerChip, ChipView*> m_chips;
    QWidget* m_detail = nullptr;
    ThumbnailCache m_thumbnails;
};

} // namespace brimla
