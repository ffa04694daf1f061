#pragma once

#include "overlay/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brimla {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Everything a surface needs to draw one HUD panel: a rounded rectangle filled with `background`
// and the message in white, centred in `labelFrame`.
struct HUDPanel {
    Rect frame;      // on the desktop
    Rect labelFrame; // inside the panel, relative to its top left corner
    std::string message;
    bool isError = false;
    Color background;
    double cornerRadius = 0;
};

struct HUDScreen {
    Rect frame;
    Rect visibleFrame; // the frame without panels and docks
    friend bool operator==(const HUDScreen&, const HUDScreen&) = default;
};

// What HUDController needs from the windowing system; the Qt one is HUDWindow. Main thread only.
class HUDSurface {
public:
    using PanelID = std::uint64_t;

    virtual ~HUDSurface() = default;

    // The size of the message's label in the HUD font: the system font, medium weight, 14 points.
    virtual Size measureLabel(const std::string& message) = 0;
    // The screens with the primary one first; empty only without a display.
    virtual std::vector<HUDScreen> screens() = 0;
    virtual Point pointerLocation() = 0;

    // Puts the panel on screen at alpha 0, above other windows, without taking focus and letting
    // mouse events through. Returns an id that no earlier panel had.
    virtual PanelID present(const HUDPanel& panel) = 0;
    // Animates the panel's alpha to `alpha` over `seconds`, replacing a running animation of it,
    // then calls `completion` (may be empty). An animation that is replaced or whose panel is
    // ordered out first never calls its completion. Unknown or ordered-out panels are ignored.
    virtual void animateAlpha(PanelID panel, double alpha, double seconds,
                              std::function<void()> completion) = 0;
    // Takes the panel off screen at once; unknown or ordered-out panels are ignored.
    virtual void orderOut(PanelID panel) = 0;
};

} // namespace brimla
