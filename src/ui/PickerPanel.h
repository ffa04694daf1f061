#pragma once

#include "picker/PickerView.h"
#include "ui/ThumbnailCache.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

namespace brimla {

class ChipView;
class PickerRow;
class X11ButtonPressWatcher;

// The picker's window: floating above others, frameless, out of the taskbar, on every desktop;
// translucent with rounded corners where a compositor runs, opaque and square where none does. It
// takes the keyboard when shown and, once it has it, reports a loss of focus (a click in another
// window) as a click elsewhere. Keys go to the events as virtual key codes.
class KeyablePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;
    static constexpr float materialAlpha = 0.94f; // of the window colour, where a compositor runs
    static constexpr int shadowMargin = 16;       // around the panel, where a compositor runs

    explicit KeyablePanel(double height);

    PickerEvents* events = nullptr;
    // Set once the window manager's answer to the request for the focus is in, and the panel did
    // not have to grab the keyboard.
    bool closesOnFocusLoss = false;
    void lostFocus();

    // The panel's own area, inside the shadow's margin: its rows, chips and detail line go there.
    QWidget* surface() const { return m_surface; }
    // That area on the screen.
    QRect panelGeometry() const { return QRect(mapToGlobal(m_surface->pos()), m_surface->size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_surface = nullptr;
};

// The panel the controller shows (the Qt PickerView): builds the rows, chips and detail line from
// the controller's content and places them by the picker's measures.
class PickerPanel final : public QObject, public PickerView {
    Q_OBJECT
public:
    PickerPanel();
    ~PickerPanel() override;

    std::vector<picker_layout::PickerScreen> screens() override;
    Point pointerLocation() override;
    void present(const PickerContent& content, Point origin, PickerEvents& events) override;
    void setHighlightedRow(std::optional<std::size_t> index) override;
    void setChipEnabled(PickerChip chip, bool enabled) override;
    void setDetail(const std::string& detail) override;
    void close() override;

    // Loads what the first panel would otherwise load while the user waits (its fonts at their
    // sizes, the widgets' style), by laying out a row and a chip that are never shown.
    static void warmUp();

    // The window while shown, for tests and screenshots.
    QWidget* window() const { return m_window.data(); }
    ThumbnailCache& thumbnails() { return m_thumbnails; }

    // Whether the panel holds the keyboard by a grab, the window manager having refused it the focus.
    bool holdsKeyboardGrab() const { return m_keyboardGrabbed; }

private:
    void build(const PickerContent& content, PickerEvents& events);
    void takeKeyboard();
    void checkFocus();
    void watchClicksOutside();

    QPointer<KeyablePanel> m_window;
    QTimer m_focusCheck;
    int m_focusChecksDone = 0;
    bool m_keyboardGrabbed = false;
    std::unique_ptr<X11ButtonPressWatcher> m_clicksOutside;
    std::vector<PickerRow*> m_rows;
    std::map<PickerChip, ChipView*> m_chips;
    QWidget* m_detail = nullptr;
    ThumbnailCache m_thumbnails;
};

} // namespace brimla
