#pragma once

#include <QAbstractButton>

namespace brimla {

// The small round "x" beside a shortcut that clears it; pressing it emits clicked(). Red while the
// pointer is over it.
class ClearShortcutButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClearShortcutButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace brimla
