/*
 * Sizes the picker panel from its item count and places its top-left corner near the pointer, kept
 * inside the visible area of the screen under it.
 */
#include "picker/PickerLayout.h"

#include <algorithm>

namespace brimla::picker_layout {

double panelHeight(std::size_t itemCount)
{
    // For example, 3 items give 3·28 + 2·8 + 1 + (8 + 2·24 + 6 + 4 + 14) = 181; 0 items are
    // treated as 1 and give 125.
    const double rows = static_cast<double>(std::max<std::size_t>(1, itemCount));
    return rows * rowHeight + 2 * verticalPadding + 1 +
           (chipsTopGap + 2 * chipHeight + chipRowGap + detailGap + detailHeight);
}

Point panelOrigin(Point pointer, const std::vector<PickerScreen>& screens, double width, double height)
{
    if (screens.empty())
        return {pointer.x - 60, pointer.y + 12};
    const PickerScreen* screen = &screens.front();
    for (const PickerScreen& candidate : screens) {
        if (candidate.frame.contains(pointer)) {
            screen = &candidate;
            break;
        }
    }
    const Rect& visible = screen->visibleFrame;
    // The right bound is applied last, so a panel wider than the visible frame keeps its right
    // edge in and may cross the left inset.
    const double x = std::min(visible.maxX() - width - 10, std::max(pointer.x - 60, visible.x + 10));
    const double y = std::min(pointer.y + 12, visible.maxY() - 10 - height);
    return {x, y};
}

} // namespace brimla::picker_layout
