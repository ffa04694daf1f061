#pragma once

#include <QObject>
#include <QRect>

class QMenu;
class QSystemTrayIcon;

namespace brimla {

// The icon in the system tray. The tray may appear after the application starts (a panel that
// is still loading); whoever learns that a tray came up calls showIfTrayAvailable() again.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon when a tray can hold it now; true once it is shown. Emits shown() once.
    bool showIfTrayAvailable();
    bool isShown() const;
    // Where the icon is on the screen; empty while it is not shown.
    QRect geometry() const;

signals:
    void shown();
    void clicked();
    void settingsRequested();
    void quitRequested();

private:
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
};

} // namespace brimla
