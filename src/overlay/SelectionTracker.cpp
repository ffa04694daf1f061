/*
 * Turns the view's mouse and key events into one rectangle. mouseDown anchors a start point and
 * each drag rebuilds the rectangle from it. mouseUp then reports the rectangle through onComplete
 * or cancels, and Escape cancels at any time.
 */
#include "overlay/SelectionTracker.h"

#include "platform/KeyEvents.h"

#include <algorithm>
#include <cmath>

namespace brimla {

void SelectionTracker::keyDown(int keyCode)
{
    if (keyCode == key_code::escape)
        cancel();
}

void SelectionTracker::mouseDown(Point location)
{
    m_startPoint = location;
    m_selectionRect.reset();
}

void SelectionTracker::mouseDragged(Point location)
{
    if (!m_startPoint)
        return;
    const Point start = *m_startPoint;
    // Min and abs make any drag direction work: start (10,40) dragged to (4,20) gives x 4, y 20,
    // width 6, height 20.
    m_selectionRect = Rect{std::min(location.x, start.x), std::min(location.y, start.y),
                           std::abs(location.x - start.x), std::abs(location.y - start.y)};
}

void SelectionTracker::mouseUp()
{
    // The bound is strict: a 5 by 20 drag cancels, while 6 by 20 completes.
    if (m_selectionRect && m_selectionRect->width > minimumSide && m_selectionRect->height > minimumSide) {
        // Copies, since the callback usually closes the view and may destroy this tracker.
        const Rect selection = *m_selectionRect;
        if (const auto complete = onComplete)
            complete(selection);
        return;
    }
    cancel();
}

void SelectionTracker::cancel()
{
    if (const auto cancelled = onCancel)
        cancelled();
}

} // namespace brimla
