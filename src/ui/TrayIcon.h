#pragma once

#include <QObject>
#include <QRect>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace brimla {

// The icon in the system tray. The tray may appear after the application starts (a panel that
// is still loading), so the icon waits for it.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon now, or as soon as a tray is available.
    void showWhenAvailable();
    bool isShown() const;
    // Where the icon is on the screen; empty while it is not shown.
    QRect geometry() const;

signals:
    void shown();
    void clicked();
    void quitRequested();

private:
    void tryToShow();

    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    QTimer* m_waitForTray;
};

} // namespace brimla
