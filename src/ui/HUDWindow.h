#pragma once

#include "overlay/HUDSurface.h"

#include <QFont>
#include <QPropertyAnimation>
#include <QWidget>
#include <functional>

namespace brimla {

// The HUD's panel on the desktop: a frameless tool-tip window that stays on top, never takes the
// focus and lets the mouse through; translucent with rounded corners where a compositor runs,
// opaque and square where none does. HUDController decides what it shows and when.
// One window serves every message; the panel ids tell a stale request from the current one.
class HUDWindow final : public QWidget, public HUDSurface {
    Q_OBJECT

public:
    explicit HUDWindow(QWidget* parent = nullptr);
    ~HUDWindow() override;

    Size measureLabel(const std::string& message) override;
    std::vector<HUDScreen> screens() override;
    Point pointerLocation() override;
    PanelID present(const HUDPanel& panel) override;
    void animateAlpha(PanelID panel, double alpha, double seconds, std::function<void()> completion) override;
    void orderOut(PanelID panel) override;

    // Around the panel where a compositor runs, for its shadow.
    static constexpr int shadowMargin = 12;
    // The panel's area on the screen, inside the shadow's margin.
    QRect panelGeometry() const;

    // The panel last presented.
    const HUDPanel& panel() const { return m_panel; }
    // The label font: the system font, medium weight, 14 points.
    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Translucent when a compositor runs now, opaque otherwise.
    void matchCompositor();
    int shadowMarginNow() const;
    void finishAnimation();

    HUDPanel m_panel;
    PanelID m_shown = 0; // the panel on screen; 0 when none
    PanelID m_lastID = 0;
    QPropertyAnimation m_animation;
    std::function<void()> m_completion; // of the running animation
};

} // namespace brimla
