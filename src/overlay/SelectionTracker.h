#pragma once

#include "overlay/Geometry.h"

#include <functional>
#include <optional>

namespace brimla {

// The logic of the capture overlay's selection view: the user drags a rectangle, which is reported
// when it is large enough; Escape, a click or a too small drag cancel. Points are in the view's
// coordinates. The view forwards its events here and redraws after each of them.
class SelectionTracker final {
public:
    static constexpr double minimumSide = 5; // a selection must be larger than this both ways

    // Both optional. The view is normally closed from either of them.
    std::function<void(const Rect&)> onComplete;
    std::function<void()> onCancel;

    const std::optional<Point>& startPoint() const { return m_startPoint; }
    // The current selection, with non-negative width and height.
    const std::optional<Rect>& selectionRect() const { return m_selectionRect; }

    void keyDown(int keyCode);
    void mouseDown(Point location);
    void mouseDragged(Point location);
    void mouseUp();

private:
    void cancel();

    std::optional<Point> m_startPoint;
    std::optional<Rect> m_selectionRect;
};

} // namespace brimla
