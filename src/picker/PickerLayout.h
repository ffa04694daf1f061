#pragma once

#include "overlay/Geometry.h"

#include <cstddef>
#include <vector>

namespace brimla {

// The picker panel's measures, in device-independent pixels.
namespace picker_layout {
inline constexpr double panelWidth = 400;
inline constexpr double rowHeight = 28;
inline constexpr double chipHeight = 24;
inline constexpr double chipRowGap = 6;
inline constexpr double chipGap = 6;
inline constexpr double chipInset = 10;
inline constexpr double chipsTopGap = 8;
inline constexpr double detailHeight = 14;
inline constexpr double detailGap = 4;
inline constexpr double verticalPadding = 8;
inline constexpr std::size_t maxItems = 9;

// The panel's height for n listed items: room for one row even when the list is empty.
double panelHeight(std::size_t itemCount);

struct PickerScreen {
    Rect frame;
    Rect visibleFrame; // without panels and docks
};

// Where the panel's top-left corner goes, in the desktop's coordinates (y downwards): 12 below the
// pointer and 60 to its left, kept 10 inside the visible frame of the screen under the pointer (the
// first screen when none is) on the left, the right and the bottom. The top is not clamped.
Point panelOrigin(Point pointer, const std::vector<PickerScreen>& screens, double width, double height);
} // namespace picker_layout

} // namespace brimla
