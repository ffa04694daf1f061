/*
 * Shows one HUD panel at a time through the surface. show() removes the current panel and its hide
 * timer, lays out the new panel under the pointer and fades it in. For auto-hiding styles a timer
 * then starts the fade-out, and its completion removes the panel. The timer and the completion
 * hold a lifetime guard and the panel's id, so they do nothing after destruction or once a newer
 * panel has replaced theirs.
 */
#include "overlay/HUDController.h"

#include <utility>

namespace brimla {

HUDController::HUDController(MainQueue& queue, HUDSurface& surface) : m_queue(queue), m_surface(surface) {}

HUDController::~HUDController()
{
    if (m_current)
        m_surface.orderOut(m_panel);
}

void HUDController::show(const std::string& message, HUDStyle style)
{
    if (m_hideTask != 0) {
        m_queue.cancel(m_hideTask);
        m_hideTask = 0;
    }
    // The old panel goes at once, without fading, so that only one message is ever on screen.
    if (m_current) {
        m_surface.orderOut(m_panel);
        m_current.reset();
    }

    const Size label = m_surface.measureLabel(message);
    const Size size{label.width + 2 * labelInsetX, label.height + 2 * labelInsetY};
    const Rect visible = visibleFrameUnderPointer();

    HUDPanel panel;
    // Centred across and bottomMargin above the visible bottom: a 200 × 17 label on visible frame
    // 0, 0, 1440, 875 gives a 232 × 33 panel at x 604, y 762.
    panel.frame = {visible.midX() - size.width / 2, visible.maxY() - bottomMargin - size.height, size.width,
                   size.height};
    panel.labelFrame = {labelInsetX, labelInsetY, label.width, label.height};
    panel.message = message;
    panel.isError = style.isError;
    panel.background = style.isError ? errorBackground : normalBackground;
    panel.cornerRadius = cornerRadius;

    m_panel = m_surface.present(panel);
    m_current = Message{message, style.isError};
    m_surface.animateAlpha(m_panel, 1.0, fadeInDuration, {});

    if (style.autoHide) {
        const HUDSurface::PanelID shown = m_panel;
        m_hideTask = m_queue.postAfter(holdDuration, [this, guard = m_lifetime.guard(), shown] {
            if (!guard.expired())
                fadeOut(shown);
        });
    }
}

Rect HUDController::visibleFrameUnderPointer()
{
    const std::vector<HUDScreen> screens = m_surface.screens();
    if (screens.empty())
        return {};
    const Point pointer = m_surface.pointerLocation();
    for (const HUDScreen& screen : screens) {
        if (screen.frame.contains(pointer))
            return screen.visibleFrame;
    }
    // A pointer on no screen's frame falls back to the primary screen; with no screens the result
    // is an empty rect at the origin.
    return screens.front().visibleFrame;
}

void HUDController::fadeOut(HUDSurface::PanelID panel)
{
    // The timer has fired, so show() must not try to cancel its id.
    m_hideTask = 0;
    m_surface.animateAlpha(panel, 0.0, fadeOutDuration, [this, guard = m_lifetime.guard(), panel] {
        if (guard.expired())
            return;
        // Surfaces drop the completion of a replaced panel; still, a stale one must never hide a newer one.
        if (!m_current || m_panel != panel)
            return;
        m_surface.orderOut(panel);
        m_current.reset();
    });
}

} // namespace brimla
