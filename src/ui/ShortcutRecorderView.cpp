#include "ui/ShortcutRecorderView.h"

#include "platform/KeyEvents.h"
#include "platform/KeyboardLayout.h"
#include "ui/Palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace brimla {
namespace {

// Qt's modifiers as the shortcut's bits: Ctrl is ⌘, Alt ⌥, Super ⌃. Qt reports no lock state.
std::uint32_t modifierFlags(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= modifier_flag::command;
    if (modifiers & Qt::AltModifier)
        flags |= modifier_flag::option;
    if (modifiers & Qt::MetaModifier)
        flags |= modifier_flag::control;
    if (modifiers & Qt::ShiftModifier)
        flags |= modifier_flag::shift;
    return flags;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

ShortcutRecorderView::ShortcutRecorderView(const KeyboardLayout& layout, QWidget* parent)
    : QWidget(parent), m_layout(layout)
{
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShortcutRecorderView::setShortcut(const StoredShortcut& shortcut)
{
    m_recorder.shortcut = shortcut;
    update();
}

void ShortcutRecorderView::setOnChanged(std::function<void(const StoredShortcut&)> onChanged)
{
    m_recorder.onChanged = std::move(onChanged);
}

void ShortcutRecorderView::setInEffect(bool inEffect)
{
    m_inEffect = inEffect;
    update();
}

bool ShortcutRecorderView::event(QEvent* event)
{
    // QWidget::event spends Tab and Shift+Tab (also with Super) on moving the focus before
    // keyPressEvent sees them, and losing the focus ends recording; while recording they are keys
    // like any other.
    if (event->type() == QEvent::KeyPress && m_recorder.isRecording()) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor label = colours.color(QPalette::WindowText);
    const QColor accent = colours.color(QPalette::Highlight);

    QColor fill, stroke, textColour;
    QString text;
    if (m_recorder.isRecording()) {
        fill = withAlpha(accent, 0.1);
        stroke = accent;
        textColour = accent;
        text = QStringLiteral("Press shortcut\u2026");
    } else {
        // The faint fill and the separator line of a field, from the label colour.
        fill = withAlpha(label, 0.1);
        stroke = withAlpha(label, 0.25);
        textColour = m_inEffect ? label : Palette::destructiveText().resolve(colours);
        text = QString::fromStdString(displayString(m_recorder.shortcut, m_layout));
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(outline);

    QFont font = painter.font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    font.setStrikeOut(!m_inEffect && !m_recorder.isRecording());
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(rect(), Qt::AlignCenter, text);
}

void ShortcutRecorderView::mousePressEvent(QMouseEvent* event)
{
    m_recorder.mouseDown();
    setFocus(Qt::MouseFocusReason);
    update();
    event->accept();
}

void ShortcutRecorderView::keyPressEvent(QKeyEvent* event)
{
    if (!m_recorder.isRecording()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Modifier keys have no positional code and so are never the shortcut's key.
    const std::optional<int> keyCode = m_layout.keyCodeForNativeKey(event->nativeScanCode());
    m_recorder.keyDown(keyCode.value_or(-1), modifierFlags(event->modifiers()));
    // While recording every key is the recorder's: Escape neither cancels nor closes the window.
    event->accept();
    update();
}

void ShortcutRecorderView::focusOutEvent(QFocusEvent* event)
{
    m_recorder.focusLost();
    update();
    QWidget::focusOutEvent(event);
}

} // namespace brimla
