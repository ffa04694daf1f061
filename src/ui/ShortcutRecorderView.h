#pragma once

#include "shortcuts/ShortcutRecorder.h"

#include <QWidget>
#include <functional>

namespace brimla {

class KeyboardLayout;

// The control that shows a shortcut and records a new one: a click starts recording, the next key
// with Ctrl or Super (⌘ or ⌃) is the new shortcut, and leaving the control ends recording. What
// counts as a shortcut is ShortcutRecorder's; this draws it and hands it the events.
class ShortcutRecorderView final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorderView(const KeyboardLayout& layout, QWidget* parent = nullptr);

    const StoredShortcut& shortcut() const { return m_recorder.shortcut; }
    // An update from the window: shows this shortcut.
    void setShortcut(const StoredShortcut& shortcut);
    bool isRecording() const { return m_recorder.isRecording(); }
    // Called with each newly recorded shortcut.
    void setOnChanged(std::function<void(const StoredShortcut&)> onChanged);
    // A shortcut that is stored but could not be registered is drawn struck through in the error
    // colour, so that it does not pass for one in effect.
    void setInEffect(bool inEffect);
    bool isInEffect() const { return m_inEffect; }

    QSize sizeHint() const override { return {140, 24}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const KeyboardLayout& m_layout;
    ShortcutRecorder m_recorder;
    bool m_inEffect = true;
};

} // namespace brimla
