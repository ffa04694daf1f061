// The HUD and the selection overlay on a real X display: screenshots of each are saved under
// <build>/artifacts/ and their pixels checked.

#include "adapters/x11/QtMainQueue.h"
#include "desktop/CompositorProcess.h"
#include "overlay/HUDController.h"
#include "support/DesktopSupport.h"
#include "support/Process.h"
#include "ui/HUDWindow.h"
#include "ui/SelectionOverlay.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace brimla {
namespace {

using test::waitUntil;

bool isOnScreen(QWidget& widget)
{
    return widget.isVisible() && widget.windowHandle() && widget.windowHandle()->isExposed();
}

// What the X server shows in the widget's area, after the widget has painted.

// True when some pixel in the area is near white.
bool hasWhitePixel(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::min({pixel.red(), pixel.green(), pixel.blue()}) > 200)
                return true;
        }
    }
    return false;
}

// A white window under everything, so that dark and translucent pixels stand out.
class Backdrop {
public:
    Backdrop() : m_window(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    {
        m_window.setAttribute(Qt::WA_ShowWithoutActivating);
        m_window.setAutoFillBackground(true);
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        m_window.setPalette(palette);
        m_window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_window.show();
        EXPECT_TRUE(waitUntil([this] { return isOnScreen(m_window); }));
    }

private:
    QWidget m_window;
};

class HUDScreenshotTest : public ::testing::Test {
protected:
    Backdrop backdrop;
    QtMainQueue queue;
    HUDWindow window;
    HUDController hud{queue, window};
};

// Where a compositor runs, the panel is translucent with rounded corners; where none does, opaque
// and square, since the corners' pixels would show the window's own black.
TEST_F(HUDScreenshotTest, NormalAndErrorMessagesAreDrawnNearTheBottomOfTheScreen)
{
    EXPECT_EQ(HUDWindow::labelFont().pointSizeF(), 14.0);
    struct Case {
        const char* artifact;
        const char* message;
        bool isError;
        bool composited;
    };
    const Case cases[] = {
        {"hud-normal.png", "Captured 42 chars", false, false},
        {"hud-error.png", "No text found", true, false},
        {"hud-normal-composited.png", "Captured 42 chars", false, true},
        {"hud-error-composited.png", "No text found", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artifact);
        std::optional<test::CompositorProcess> compositor;
        if (c.composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << compositor->standardError();
        }
        hud.show(c.message, {.isError = c.isError, .autoHide = false});
        ASSERT_TRUE(waitUntil([this] { return isOnScreen(window) && window.windowOpacity() >= 1.0; }));
        // The middle of the left edge, inside the inset where no text is drawn, in the message's
        // colour, and the white text: a compositor shows the panel a little after it is drawn.
        const auto edgeColourIsRight = [&c](const QColor& edge) {
            if (c.isError)
                return edge.red() > 200 && edge.green() < 100 && edge.blue() < 100;
            return std::max({edge.red(), edge.green(), edge.blue()}) < 80;
        };
        QImage shot;
        const auto edge = [&shot] { return shot.pixelColor(4, shot.height() / 2); };
        EXPECT_TRUE(waitUntil([&] {
            // The saved picture shows the shadow too; what is checked is the panel itself.
            const QRect panelArea = window.panelGeometry().translated(-window.geometry().topLeft());
            shot = test::screenshot(window, c.artifact).copy(panelArea);
            return edgeColourIsRight(edge()) &&
                   hasWhitePixel(shot, QRect(16, 8, shot.width() - 32, shot.height() - 16));
        })) << edge().name().toStdString();

        const QRect frame = window.panelGeometry();
        EXPECT_EQ(window.geometry(), frame.adjusted(-HUDWindow::shadowMargin * c.composited,
                                                    -HUDWindow::shadowMargin * c.composited,
                                                    HUDWindow::shadowMargin * c.composited,
                                                    HUDWindow::shadowMargin * c.composited));
        const QRect visible = window.screen()->availableGeometry();
        EXPECT_NEAR(frame.center().x(), visible.center().x(), 1);
        EXPECT_EQ(frame.y() + frame.height(), visible.y() + visible.height() - 80);
        const QSizeF label = QFontMetricsF(HUDWindow::labelFont()).size(0, QString::fromUtf8(c.message));
        EXPECT_EQ(frame.size(), QSize(static_cast<int>(std::ceil(label.width())) + 32,
                                      static_cast<int>(std::ceil(label.height())) + 16));

        // The corner: the white backdrop shows through a rounded one; a square one is the panel's.
        const QImage own =
            window.grab(window.panelGeometry().translated(-window.geometry().topLeft())).toImage();
        const QColor corner = shot.pixelColor(0, 0);
        if (c.composited) {
            EXPECT_LT(own.pixelColor(0, 0).alpha(), 100); // outside the rounded corner: a faint shadow
            EXPECT_NEAR(own.pixelColor(4, own.height() / 2).alpha(), c.isError ? 255 : 217, 1);
            EXPECT_GT(corner.green(), 150) << corner.name().toStdString();
        } else {
            EXPECT_EQ(own.pixelColor(0, 0).alpha(), 255);
            EXPECT_EQ(corner, edge());
        }
    }
}

TEST_F(HUDScreenshotTest, AnAutoHidingMessageLeavesTheScreen)
{
    hud.show("Copied", HUDStyle::notice());
    ASSERT_TRUE(waitUntil([this] { return isOnScreen(window); }));
    EXPECT_TRUE(waitUntil([this] { return !hud.isVisible() && !window.isVisible(); }));
    EXPECT_EQ(window.windowOpacity(), 0.0);
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF position, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class SelectionOverlayTest : public ::testing::Test {
protected:
    SelectionOverlayTest()
    {
        overlay.tracker().onComplete = [this](const Rect& rect) { completed = rect; };
        overlay.tracker().onCancel = [this] { ++cancels; };
        overlay.showOnScreen(QGuiApplication::primaryScreen());
        EXPECT_TRUE(waitUntil([this] { return isOnScreen(overlay); }));
    }

    Backdrop backdrop;
    SelectionOverlay overlay;
    std::optional<Rect> completed;
    int cancels = 0;
};

TEST_F(SelectionOverlayTest, DrawsTheDraggedRectangleInBlueOverTheDimmedScreen)
{
    sendMouse(overlay, QEvent::MouseButtonPress, {100, 120}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(overlay, QEvent::MouseMove, {340, 300}, Qt::NoButton, Qt::LeftButton);
    const QImage shot = test::screenshot(overlay, "selection-overlay.png");

    // The 2-pixel outline straddles the selection's edges.
    for (const QPoint point : {QPoint(99, 200), QPoint(100, 200), QPoint(339, 200), QPoint(200, 120)}) {
        const QColor pixel = shot.pixelColor(point);
        EXPECT_EQ(pixel, QColor(0x00, 0x7A, 0xFF)) << point.x() << "," << point.y();
    }
    // The selection is dimmed like the rest: the clear fill changes nothing.
    EXPECT_EQ(shot.pixelColor(200, 200), shot.pixelColor(600, 600));
    const QImage own = overlay.grab().toImage();
    EXPECT_EQ(own.pixelColor(200, 200), own.pixelColor(600, 600));
    EXPECT_NEAR(own.pixelColor(200, 200).alpha(), 112, 1); // 0.3 over 0.2

    sendMouse(overlay, QEvent::MouseButtonRelease, {340, 300}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(completed, (Rect{100, 120, 240, 180}));
    EXPECT_EQ(cancels, 0);
}

// On a desktop without a compositor the overlay draws the screen's picture under its dimming.
TEST_F(SelectionOverlayTest, DrawsTheScreensPictureDimmedUnderTheSelection)
{
    QImage picture(overlay.size(), QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    for (int y = 150; y < 250; ++y) {
        for (int x = 150; x < 450; ++x)
            picture.setPixelColor(x, y, Qt::black);
    }
    overlay.setBackground(picture);
    sendMouse(overlay, QEvent::MouseButtonPress, {100, 120}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(overlay, QEvent::MouseMove, {500, 300}, Qt::NoButton, Qt::LeftButton);
    const QImage shot = test::screenshot(overlay, "capture-overlay.png");

    EXPECT_NEAR(shot.pixelColor(600, 600).red(), 143, 2); // white under black at 0.2, then 0.3
    EXPECT_NEAR(shot.pixelColor(300, 200).red(), 0, 2);
    EXPECT_NEAR(shot.pixelColor(120, 200).red(), 143, 2); // inside the selection: dimmed alike
    EXPECT_EQ(shot.pixelColor(99, 200), QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(overlay.grab().toImage().pixelColor(600, 600).alpha(), 255); // opaque now
}

TEST_F(SelectionOverlayTest, TakesRealMouseAndKeyboardInput)
{
    const std::string program = QStandardPaths::findExecutable("xdotool").toStdString();
    ASSERT_FALSE(program.empty()) << "xdotool is not installed";
    const auto xdotool = [&program](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), program);
        return test::runProcess(arguments).exitStatus;
    };
    ASSERT_EQ(xdotool({"mousemove", "--sync", "200", "210", "mousedown", "1", "mousemove", "--sync", "260",
                       "250", "mouseup", "1"}),
              0);
    ASSERT_TRUE(waitUntil([this] { return completed.has_value(); }));
    EXPECT_EQ(completed, (Rect{200, 210, 60, 40}));

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_TRUE(waitUntil([this] { return cancels == 1; }));
}

} // namespace
} // namespace brimla
