#include "ui/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace brimla {
namespace {

// A clipboard: a light board with a dark outline and clip, drawn so that no icon theme is needed;
// the two tones keep it visible on light and dark panels alike.
QIcon clipboardIcon()
{
    const QColor outline(0x3a, 0x3a, 0x3c);
    const QColor board(0xf5, 0xf5, 0xf7);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        painter.setPen(QPen(outline, unit));
        painter.setBrush(board);
        painter.drawRoundedRect(QRectF(2.5 * unit, 2.5 * unit, 11 * unit, 12.5 * unit), unit * 1.5,
                                unit * 1.5);
        painter.setBrush(outline);
        painter.drawRoundedRect(QRectF(5.5 * unit, 1 * unit, 5 * unit, 3 * unit), unit, unit);
        for (const qreal y : {7.0, 9.5, 12.0})
            painter.drawLine(QPointF(5 * unit, y * unit), QPointF(11 * unit, y * unit));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(clipboardIcon(), this)), m_menu(new QMenu)
{
    m_icon->setToolTip(QStringLiteral("Brimla Clipboard"));
    QAction* settings = m_menu->addAction(QStringLiteral("Settings…"));
    connect(settings, &QAction::triggered, this, &TrayIcon::settingsRequested);
    QAction* quit = m_menu->addAction(QStringLiteral("Quit"));
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A second click soon after the first comes as a double click; to the user it is a click.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit clicked();
    });
}

TrayIcon::~TrayIcon()
{
    delete m_menu;
}

bool TrayIcon::showIfTrayAvailable()
{
    if (m_icon->isVisible())
        return true;
    // Shown with no tray, the icon would count as visible with nowhere to be. Once shown, Qt
    // itself docks it again in a tray that restarts.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon->show();
    emit shown();
    return true;
}

bool TrayIcon::isShown() const
{
    return m_icon->isVisible();
}

QRect TrayIcon::geometry() const
{
    return m_icon->isVisible() ? m_icon->geometry() : QRect();
}

} // namespace brimla
