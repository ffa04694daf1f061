#pragma once

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "overlay/HUD.h"
#include "overlay/HUDSurface.h"

#include <optional>
#include <string>

namespace brimla {

// The application's single transient message: a small rounded label centred near the bottom of
// the screen under the pointer. It fades in; with auto-hide it fades out after a while. A new
// message replaces the shown one at once, and cancels its pending hide, so an older message's
// timer never hides a newer message. Main thread only; the surface must outlive the controller.
class HUDController final : public HUD {
public:
    static constexpr double fadeInDuration = 0.15;
    static constexpr double holdDuration = 1.5; // from show() to the start of the fade-out
    static constexpr double fadeOutDuration = 0.25;
    static constexpr double bottomMargin = 80; // between the panel and the bottom of the visible area
    static constexpr double labelInsetX = 16;
    static constexpr double labelInsetY = 8;
    static constexpr double cornerRadius = 10;
    static constexpr Color errorBackground{1.0, 59.0 / 255, 48.0 / 255, 1.0}; // system red
    static constexpr Color normalBackground{0, 0, 0, 0.85};

    struct Message {
        std::string text;
        bool isError = false;
        friend bool operator==(const Message&, const Message&) = default;
    };

    HUDController(MainQueue& queue, HUDSurface& surface);
    ~HUDController() override;
    HUDController(const HUDController&) = delete;
    HUDController& operator=(const HUDController&) = delete;

    void show(const std::string& message, HUDStyle style) override;

    // The message on screen (fading in, shown or fading out); none once hidden.
    const std::optional<Message>& current() const { return m_current; }
    bool isVisible() const { return m_current.has_value(); }

private:
    Rect visibleFrameUnderPointer();
    void fadeOut(HUDSurface::PanelID panel);

    MainQueue& m_queue;
    HUDSurface& m_surface;
    std::optional<Message> m_current;
    HUDSurface::PanelID m_panel = 0; // valid while m_current holds a message
    MainQueue::TimerID m_hideTask = 0;
    Lifetime m_lifetime; // the hide task and the fade's completion check it
};

} // namespace brimla
