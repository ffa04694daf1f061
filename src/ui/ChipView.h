#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

namespace brimla {

// One conversion chip of the picker: a keycap and a label on a tinted, rounded background. A
// disabled chip is greyed and ignores clicks; hovering brightens an enabled one.
class ChipView final : public QWidget {
    Q_OBJECT
public:
    enum class Group { format, ai };

    // `fontScale` shrinks both texts below their point sizes, for a row that would not fit.
    ChipView(const QString& keycap, const QString& label, int height, Group group, QWidget* parent,
             double fontScale = 1.0);
    // The width such a chip takes.
    static int widthFor(const QString& keycap, const QString& label, double fontScale);

    void setChipEnabled(bool enabled);
    bool isChipEnabled() const { return m_enabled; }
    bool isHovering() const { return m_hovering; }
    void updateAppearance();

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Group m_group;
    bool m_enabled = true;
    bool m_hovering = false;
    QLabel* m_keycap = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace brimla
