#include "adapters/x11/X11ScreenReader.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace brimla {

namespace {

xcb_connection_t* qtConnection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits until the X server has carried out every request Qt has sent, such as unmapping windows.
void syncWithServer(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// This application's windows that show on the screen. Qt leaves embedded windows, such as the tray
// icon inside another program's panel, out of its top-level windows.
QList<QPointer<QWindow>> ownWindowsOn(QScreen* screen)
{
    QList<QPointer<QWindow>> found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->isExposed() && window->geometry().intersects(screen->geometry()))
            found.append(window);
    }
    return found;
}

Result<OCRImage, ScreenReadError> grab(QScreen* screen)
{
    // Of the whole desktop (window 0), the place is counted from the screen's own corner: a screen
    // right of or below another would otherwise be read from beyond the desktop.
    const QRect area = screen->geometry();
    const QPixmap pixmap = screen->grabWindow(0, 0, 0, area.width(), area.height());
    if (pixmap.isNull())
        return ScreenReadError{ScreenReadError::Kind::failed,
                               "the X server gave no picture of the screen " + screen->name().toStdString()};
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    OCRImage picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.bytesPerLine()) * picture.height);
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), picture.bytesPerLine(),
                    picture.pixels.data() + static_cast<std::size_t>(y) * picture.bytesPerLine());
    }
    return picture;
}

} // namespace

X11ScreenReader::X11ScreenReader(QObject* parent) : QObject(parent)
{
    // Every window of the application passes here when it is hidden.
    qGuiApp->installEventFilter(this);
}

bool X11ScreenReader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && !m_showingAgain && watched->isWindowType() &&
        static_cast<QWindow*>(watched)->isTopLevel())
        m_sinceOwnWindowHidden.start();
    return false;
}

std::vector<CaptureScreen> X11ScreenReader::screens()
{
    std::vector<CaptureScreen> result;
    QList<QScreen*> all = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (QScreen* screen : all) {
        const QRect frame = screen->geometry();
        result.push_back({{static_cast<double>(frame.x()), static_cast<double>(frame.y()),
                           static_cast<double>(frame.width()), static_cast<double>(frame.height())},
                          screen->devicePixelRatio(),
                          screen->name().toStdString()});
    }
    return result;
}

Point X11ScreenReader::pointerLocation()
{
    const QPoint position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

QScreen* X11ScreenReader::qScreen(const CaptureScreen& wanted)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name().toStdString() == wanted.name)
            return screen;
    }
    return nullptr;
}

void X11ScreenReader::readScreen(const CaptureScreen& wanted, ReadDone done)
{
    QPointer<QScreen> screen = qScreen(wanted);
    if (!screen) {
        done(ScreenReadError{ScreenReadError::Kind::noDisplay, "the screen " + wanted.name + " is gone"});
        return;
    }
    xcb_connection_t* connection = qtConnection();
    const QList<QPointer<QWindow>> taken = connection ? ownWindowsOn(screen) : QList<QPointer<QWindow>>();
    const qint64 sinceHidden =
        m_sinceOwnWindowHidden.isValid() ? m_sinceOwnWindowHidden.elapsed() : qint64(repaintMilliseconds);
    if (taken.isEmpty() && sinceHidden >= repaintMilliseconds) {
        done(grab(screen));
        return;
    }
    // Unmapped behind Qt's back, so Qt goes on holding what the application wants shown: a window
    // the application hides meanwhile (a HUD message whose time is up) does not come back.
    for (QWindow* window : taken)
        xcb_unmap_window(connection, static_cast<xcb_window_t>(window->winId()));
    if (connection)
        syncWithServer(connection);
    const qint64 wait = taken.isEmpty() ? repaintMilliseconds - sinceHidden : qint64(repaintMilliseconds);
    QTimer::singleShot(static_cast<int>(wait), this, [this, screen, taken, done = std::move(done)] {
        Result<OCRImage, ScreenReadError> picture =
            screen ? grab(screen)
                   : Result<OCRImage, ScreenReadError>(
                         ScreenReadError{ScreenReadError::Kind::noDisplay, "the screen is gone"});
        for (const QPointer<QWindow>& window : taken) {
            if (window && window->isVisible())
                showAgain(*window);
        }
        done(std::move(picture));
    });
}

void X11ScreenReader::showAgain(QWindow& window)
{
    // Through Qt rather than a bare map request: a window manager forgets the state of a window
    // that was unmapped (kept above, out of the taskbar), and Qt's show() sets it again.
    m_showingAgain = true;
    window.hide();
    window.show();
    m_showingAgain = false;
}

} // namespace brimla
