#include "ui/SelectionOverlay.h"

#include "platform/KeyEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace brimla {

namespace {

const QColor windowBackground(0, 0, 0, 51); // black at alpha 0.2
const QColor viewFill(0, 0, 0, 77);         // black at alpha 0.3, drawn over the window background
const QColor outlineColor(0x00, 0x7A, 0xFF);
constexpr qreal outlineWidth = 2;

Point toPoint(const QPointF& position)
{
    return {position.x(), position.y()};
}

} // namespace

SelectionOverlay::SelectionOverlay(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint)
{
    // Bypassing the window manager lets the overlay cover panels and docks too; the window
    // manager then gives it no focus, so it grabs the keyboard itself when shown.
    setObjectName("SelectionOverlay");
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

SelectionOverlay::~SelectionOverlay() = default;

void SelectionOverlay::showOnScreen(QScreen* screen)
{
    if (screen)
        setGeometry(screen->geometry());
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
}

void SelectionOverlay::setBackground(const QImage& picture)
{
    m_background = picture;
    update();
}

void SelectionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(QPointF(0, 0), m_background);
    painter.fillRect(rect(), windowBackground);
    painter.fillRect(rect(), viewFill);

    const std::optional<Rect>& selection = m_tracker.selectionRect();
    if (!selection)
        return;
    const QRectF area(selection->x, selection->y, selection->width, selection->height);
    // A clear fill in source-over leaves the selection as dim as the rest; the outline marks it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(area, Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outlineColor, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

void SelectionOverlay::keyPressEvent(QKeyEvent* event)
{
    // The tracker speaks positional key codes; Escape is the only key it reacts to.
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_tracker.keyDown(key_code::escape);
}

// The repaint is requested before the tracker runs, since its callbacks may close the overlay.

void SelectionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    update();
    m_tracker.mouseDown(toPoint(event->position()));
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    update();
    m_tracker.mouseDragged(toPoint(event->position()));
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    update();
    m_tracker.mouseUp();
}

void SelectionOverlay::hideEvent(QHideEvent* event)
{
    releaseKeyboard();
    QWidget::hideEvent(event);
}

} // namespace brimla
