#pragma once

// Readable geometry in test failure messages.

#include "overlay/Geometry.h"

#include <ostream>

namespace brimla {

inline void PrintTo(const Point& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}

inline void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "{x " << rect.x << ", y " << rect.y << ", w " << rect.width << ", h " << rect.height << "}";
}

} // namespace brimla
