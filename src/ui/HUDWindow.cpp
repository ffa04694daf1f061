/*
 * Implements the HUD surface on one frameless, input-transparent Qt window. For each panel the
 * window is moved and resized, faded with a property animation on windowOpacity, and hidden again.
 * present gives each panel a new non-zero id, and animateAlpha and orderOut act only on the id now
 * shown, so requests aimed at an earlier panel are ignored. Before each present the window matches
 * whether a compositor runs. That decides whether it carries a shadow margin and a rounded
 * translucent background, or is drawn opaque and square.
 */
#include "ui/HUDWindow.h"

#include "adapters/x11/X11Compositor.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace brimla {

namespace {

Rect toRect(const QRect& rect)
{
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

QColor toQColor(const Color& color)
{
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

} // namespace

HUDWindow::HUDWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_animation(this, "windowOpacity")
{
    setObjectName("HUDWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Runs the completion stored by the latest animateAlpha once its fade reaches the end.
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] { finishAnimation(); });
}

HUDWindow::~HUDWindow() = default;

QFont HUDWindow::labelFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(14);
    font.setWeight(QFont::Medium);
    return font;
}

int HUDWindow::shadowMarginNow() const
{
    // The margin exists only while the window is translucent; an opaque window covers exactly the
    // panel's frame.
    return testAttribute(Qt::WA_TranslucentBackground) ? shadowMargin : 0;
}

QRect HUDWindow::panelGeometry() const
{
    const int margin = shadowMarginNow();
    return geometry().adjusted(margin, margin, -margin, -margin);
}

void HUDWindow::matchCompositor()
{
    const bool translucent = compositorRunning();
    // Returns when the attribute already matches, so the native window is rebuilt only when a
    // compositor starts or stops between presents.
    if (translucent == testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The X visual (with an alpha channel or without) is chosen when the native window is made, so
    // it is made again.
    if (testAttribute(Qt::WA_WState_Created)) {
        hide();
        destroy();
    }
    setAttribute(Qt::WA_TranslucentBackground, translucent);
}

Size HUDWindow::measureLabel(const std::string& message)
{
    const QSizeF size = QFontMetricsF(labelFont()).size(0, QString::fromStdString(message));
    // Whole pixels, so that the panel's edges fall on pixel boundaries.
    return {std::ceil(size.width()), std::ceil(size.height())};
}

std::vector<HUDScreen> HUDWindow::screens()
{
    std::vector<HUDScreen> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        result.push_back({toRect(primary->geometry()), toRect(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            result.push_back({toRect(screen->geometry()), toRect(screen->availableGeometry())});
    }
    return result;
}

Point HUDWindow::pointerLocation()
{
    const QPoint position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

HUDSurface::PanelID HUDWindow::present(const HUDPanel& panel)
{
    m_animation.stop();
    m_completion = nullptr;
    m_panel = panel;
    m_shown = ++m_lastID;
    matchCompositor();
    // Where the window can be see-through it also holds the panel's shadow, around the panel.
    const int margin = shadowMarginNow();
    // With the 12-pixel margin, a panel frame at (100.4, 50.6) sized 200 by 40 gives window
    // geometry (88, 39) sized 224 by 64.
    setGeometry(static_cast<int>(std::lround(panel.frame.x)) - margin,
                static_cast<int>(std::lround(panel.frame.y)) - margin,
                static_cast<int>(std::lround(panel.frame.width)) + 2 * margin,
                static_cast<int>(std::lround(panel.frame.height)) + 2 * margin);
    // Shown fully transparent; the panel becomes visible only through a later animateAlpha with
    // this id.
    setWindowOpacity(0.0);
    show();
    raise();
    update();
    return m_shown;
}

void HUDWindow::animateAlpha(PanelID panel, double alpha, double seconds, std::function<void()> completion)
{
    // present never hands out id 0, so 0 and any id other than the one shown are ignored.
    if (panel == 0 || panel != m_shown)
        return;
    m_animation.stop();
    m_completion = std::move(completion);
    // Starting from the current opacity lets a fade that interrupts another continue from where it
    // stood.
    m_animation.setStartValue(windowOpacity());
    m_animation.setEndValue(alpha);
    // Seconds become whole milliseconds, clamped at zero: 0.25 gives 250, and a negative time
    // gives 0.
    m_animation.setDuration(std::max(0, static_cast<int>(std::lround(seconds * 1000))));
    m_animation.start();
}

void HUDWindow::orderOut(PanelID panel)
{
    if (panel == 0 || panel != m_shown)
        return;
    m_animation.stop();
    m_completion = nullptr;
    // With the shown id cleared, later requests carrying the old id do nothing until present hands
    // out a new one.
    m_shown = 0;
    hide();
}

void HUDWindow::finishAnimation()
{
    // Taken out first: the completion may present or order out a panel.
    if (const std::function<void()> completion = std::exchange(m_completion, nullptr))
        completion();
}

void HUDWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int margin = shadowMarginNow();
    painter.translate(margin, margin); // the panel's own coordinates, inside the shadow's margin
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        // The panel's rectangle in translated coordinates: the window less the margin on each
        // side.
        const QRectF panel(0, 0, width() - 2 * margin, height() - 2 * margin);
        QPainterPath outline;
        outline.addRoundedRect(panel, m_panel.cornerRadius, m_panel.cornerRadius);
        QPainterPath outside;
        outside.addRect(panel.adjusted(-margin, -margin, margin, margin));
        painter.save();
        painter.setClipPath(outside.subtracted(outline)); // the see-through panel is not darkened
        painter.setPen(Qt::NoPen);
        for (int ring = margin; ring >= 1; --ring) {
            // Rings are painted from the outermost inward, each with alpha 14 times the square of
            // its fade. With margin 12 the outer ring gets 0 and the ring next to the panel about
            // 12, and the overlapping rings make the shadow darkest near the panel.
            const double fade = 1.0 - double(ring) / margin;
            painter.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(14 * fade * fade))));
            // The +2 on both vertical edges moves the shadow two pixels down from the panel.
            painter.drawRoundedRect(panel.adjusted(-ring, -ring + 2, ring, ring + 2),
                                    m_panel.cornerRadius + ring, m_panel.cornerRadius + ring);
        }
        painter.restore();
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(m_panel.background));
        painter.drawPath(outline);
    } else {
        // Without a compositor nothing under the window shows through: the background is drawn
        // opaque, and square, since corners left out would show this window's own pixels.
        QColor opaque = toQColor(m_panel.background);
        opaque.setAlphaF(1.0f);
        painter.fillRect(rect(), opaque);
    }

    // labelFrame is in the panel's own coordinates, the same ones the translated painter uses.
    const Rect& label = m_panel.labelFrame;
    painter.setPen(Qt::white);
    painter.setFont(labelFont());
    painter.drawText(QRectF(label.x, label.y, label.width, label.height), Qt::AlignCenter,
                     QString::fromStdString(m_panel.message));
}

} // namespace brimla
