#pragma once

#include "ocr/CaptureServices.h"

#include <QElapsedTimer>
#include <QObject>

class QScreen;
class QWindow;

namespace brimla {

// The screens through Qt, and pictures of them read from the X server's root window. Before a
// picture is taken, this application's windows on that screen (the HUD, an open panel) are taken
// off it, so they are not in the picture, and put back afterwards unless the application hid them
// meanwhile; the tray icon, which lives in another program's panel, stays. A window of this
// application hidden shortly before counts as well: what it covered may not have been painted
// again yet. Main thread only.
class X11ScreenReader final : public QObject, public ScreenReader {
    Q_OBJECT
public:
    // Windows taken off the screen give the windows under them this long to paint themselves
    // again: without a compositor their contents are gone until their programs redraw them.
    static constexpr int repaintMilliseconds = 100;

    explicit X11ScreenReader(QObject* parent = nullptr);

    std::vector<CaptureScreen> screens() override;
    Point pointerLocation() override;
    void readScreen(const CaptureScreen& screen, ReadDone done) override;

    // The screen a CaptureScreen describes; none when it is gone.
    static QScreen* qScreen(const CaptureScreen& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAgain(QWindow& window);

    QElapsedTimer m_sinceOwnWindowHidden; // invalid until one is
    bool m_showingAgain = false;          // a window is hidden only to be shown again at once
};

} // namespace brimla
