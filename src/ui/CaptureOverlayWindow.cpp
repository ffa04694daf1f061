#include "ui/CaptureOverlayWindow.h"

#include "ui/SelectionOverlay.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace brimla {

namespace {

QScreen* screenNamed(const std::string& name, const Rect& frame)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name().toStdString() == name)
            return screen;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(QPoint(static_cast<int>(frame.x), static_cast<int>(frame.y))))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

// The picture without a copy; the image keeps its own reference to the pixels.
QImage imageOf(std::shared_ptr<const OCRImage> shot, double scale)
{
    if (!shot || shot->isEmpty())
        return {};
    auto* owner = new std::shared_ptr<const OCRImage>(shot);
    QImage image(
        shot->pixels.data(), shot->width, shot->height, shot->bytesPerLine(), QImage::Format_RGBA8888,
        [](void* info) { delete static_cast<std::shared_ptr<const OCRImage>*>(info); }, owner);
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

CaptureOverlayWindow::~CaptureOverlayWindow()
{
    close();
}

void CaptureOverlayWindow::show(const CaptureScreen& screen, std::shared_ptr<const OCRImage> shot,
                                Callbacks callbacks)
{
    close();
    // A new view for each capture, so no selection of the last one is drawn.
    m_window = new SelectionOverlay();
    m_window->tracker().onComplete = std::move(callbacks.onComplete);
    m_window->tracker().onCancel = std::move(callbacks.onCancel);
    m_window->setBackground(imageOf(std::move(shot), screen.scale));
    m_window->showOnScreen(screenNamed(screen.name, screen.frame));
}

SelectionOverlay* CaptureOverlayWindow::window() const
{
    return m_window;
}

void CaptureOverlayWindow::close()
{
    if (!m_window)
        return;
    // Called from the tracker's callbacks too: the view goes once its event is handled.
    m_window->hide();
    m_window->deleteLater();
    m_window = nullptr;
}

} // namespace brimla
