#pragma once

#include "overlay/SelectionTracker.h"

#include <QImage>
#include <QWidget>

class QScreen;

namespace brimla {

// The capture overlay: dims a whole screen and lets the user drag a rectangle, outlined in blue.
// SelectionTracker decides what a drag or a key means; this view draws its state and forwards the
// events. Rectangles are in this widget's coordinates. The tracker's callbacks should close the
// overlay with hide() or deleteLater(), never delete it directly.
class SelectionOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit SelectionOverlay(QWidget* parent = nullptr);
    ~SelectionOverlay() override;

    SelectionTracker& tracker() { return m_tracker; }
    const SelectionTracker& tracker() const { return m_tracker; }

    // Covers the screen above every other window and takes the keyboard.
    void showOnScreen(QScreen* screen);
    // A picture of the screen to draw under the dimming, for desktops without a compositor,
    // where the overlay cannot let the screen show through. Its device pixel ratio says its scale.
    void setBackground(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SelectionTracker m_tracker;
    QImage m_background;
};

} // namespace brimla
