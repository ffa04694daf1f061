#pragma once

#include "overlay/HudSurface.h"

#include <QFont>
#include <QPropertyAnimation>
#include <QWidget>
#include <functional>

namespace brimla {

// The HUD's panel on the desktop: a frameless, translucent tool-tip window that stays on top,
// never takes the focus and lets the mouse through. HudController decides what it shows and when.
// One window serves every message; the panel ids tell a stale request from the current one.
class HudWindow final : public QWidget, public HudSurface {
    Q_OBJECT

public:
    explicit HudWindow(QWidget* parent = nullptr);
    ~HudWindow() override;

    Size measureLabel(const std::string& message) override;
    std::vector<HudScreen> screens() override;
    Point pointerLocation() override;
    PanelId present(const HudPanel& panel) override;
    void animateAlpha(PanelId panel, double alpha, double seconds, std::function<void()> completion) override;
    void orderOut(PanelId panel) override;

    // The panel last presented.
    const HudPanel& panel() const { return m_panel; }
    // The label font: the system font, medium weight, 14 device-independent pixels.
    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finishAnimation();

    HudPanel m_panel;
    PanelId m_shown = 0; // the panel on screen; 0 when none
    PanelId m_lastId = 0;
    QPropertyAnimation m_animation;
    std::function<void()> m_completion; // of the running animation
};

} // namespace brimla
