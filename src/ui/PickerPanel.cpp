#include "ui/PickerPanel.h"

#include "adapters/x11/X11ButtonPressWatcher.h"
#include "adapters/x11/X11Compositor.h"
#include "adapters/x11/X11UserTime.h"
#include "adapters/x11/X11WindowHints.h"
#include "base/Log.h"
#include "ui/ChipView.h"
#include "ui/KeyPresses.h"
#include "ui/Palette.h"
#include "ui/PickerRow.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace brimla {
namespace {

const Logger& pickerLog()
{
    static const Logger logger("Picker");
    return logger;
}

// The window manager answers a request for the focus within this time, or it refused (some give the
// focus and take it back). While it may still answer, a loss of focus does not close the panel.
constexpr int focusCheckMilliseconds = 20;
constexpr int focusChecks = 25;
// Not before the window is on screen and the window manager had its chance: only then is a panel
// without the focus refused it.
constexpr int firstGrabCheck = 5;

} // namespace

KeyablePanel::KeyablePanel(double height)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Decided before the native window is made, which is when its visual (with alpha or without)
    // is chosen. Each showing makes a new panel, so a compositor started or stopped meanwhile is
    // followed.
    const bool translucent = compositorRunning();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Where the window can be see-through it also holds the shadow around the panel; the panel
    // itself is the surface inside.
    const int margin = translucent ? shadowMargin : 0;
    setFixedSize(static_cast<int>(picker_layout::panelWidth) + 2 * margin,
                 static_cast<int>(height) + 2 * margin);
    m_surface = new QWidget(this);
    m_surface->setGeometry(margin, margin, static_cast<int>(picker_layout::panelWidth),
                           static_cast<int>(height));
    setWindowTitle(QStringLiteral("Brimla Clipboard picker"));
    setFocusPolicy(Qt::StrongFocus);
}

void KeyablePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keepOnAllDesktopsOutOfTaskbar(winId());
}

void KeyablePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::border().resolve(palette()));
    pen.setWidthF(1.0);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        // A soft shadow, a little lower than the panel, fading out over the margin; then the
        // material: the palette's window colour, slightly see-through, on a rounded outline.
        const QRectF panel = QRectF(m_surface->geometry());
        QPainterPath outline;
        outline.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        painter.save();
        painter.setClipPath(outside.subtracted(outline)); // under the material, nothing darkens it
        painter.setPen(Qt::NoPen);
        for (int ring = shadowMargin; ring >= 1; --ring) {
            const double fade = 1.0 - double(ring) / shadowMargin;
            painter.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(12 * fade * fade))));
            const QRectF spread = panel.adjusted(-ring, -ring + 3, ring, ring + 3);
            painter.drawRoundedRect(spread, cornerRadius + ring, cornerRadius + ring);
        }
        painter.restore();
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(materialAlpha);
        painter.setPen(pen);
        painter.setBrush(material);
        painter.drawPath(outline);
        return;
    }
    // Without a compositor nothing under the window shows through: opaque in the palette's window
    // colour, and square, since rounded corners would show this window's own pixels outside them.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing, false); // a crisp line along the edge pixels
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void KeyablePanel::keyPressEvent(QKeyEvent* event)
{
    const std::optional<KeyPress> press = keyPressOf(*event);
    if (events && press && events->handleKey(press->keyCode, press->option, press->shift)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyablePanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The separator and the detail line take their colours from the new appearance.
        if (auto* separator = findChild<QWidget*>(QStringLiteral("separator")))
            setFillColour(*separator, Palette::border().resolve(palette()));
        if (auto* detail = findChild<QWidget*>(QStringLiteral("detail")))
            setTextColour(*detail, Palette::detailText().resolve(palette()));
        update();
    }
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && closesOnFocusLoss)
        lostFocus();
}

void KeyablePanel::lostFocus()
{
    // Another window took the focus: a click elsewhere. Reported after this event is done, since
    // the answer closes this window.
    QPointer<KeyablePanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->events && !self->isActiveWindow())
            self->events->clickedElsewhere();
    });
}

PickerPanel::PickerPanel()
{
    m_focusCheck.setInterval(focusCheckMilliseconds);
    connect(&m_focusCheck, &QTimer::timeout, this, &PickerPanel::checkFocus);
}

PickerPanel::~PickerPanel()
{
    close();
}

std::vector<picker_layout::PickerScreen> PickerPanel::screens()
{
    std::vector<picker_layout::PickerScreen> result;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        const QRect visible = screen->availableGeometry();
        result.push_back(
            {{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())},
             {double(visible.x()), double(visible.y()), double(visible.width()), double(visible.height())}});
    }
    return result;
}

Point PickerPanel::pointerLocation()
{
    const QPoint pointer = QCursor::pos();
    return {double(pointer.x()), double(pointer.y())};
}

void PickerPanel::warmUp()
{
    QWidget scratch;
    PickerRow row(QStringLiteral("1"), QStringLiteral("Warm-up"), false, false, QStringLiteral("rich"),
                  static_cast<int>(picker_layout::rowHeight), &scratch);
    ChipView chip(QStringLiteral("M"), QStringLiteral("Markdown"),
                  static_cast<int>(picker_layout::chipHeight), ChipView::Group::format, &scratch);
    QLabel detail(QStringLiteral("Item 1"), &scratch);
    scratch.ensurePolished();
    row.ensurePolished();
    chip.ensurePolished();
    detail.ensurePolished();
    (void)row.grab(); // draws once: glyphs rasterised, caches filled
    (void)chip.grab();
}

void PickerPanel::present(const PickerContent& content, Point origin, PickerEvents& events)
{
    close();
    build(content, events);
    const QPoint panelOffset = m_window->surface()->pos(); // the shadow's margin
    m_window->move(static_cast<int>(origin.x) - panelOffset.x(),
                   static_cast<int>(origin.y) - panelOffset.y());
    m_window->show();
    m_window->raise();
    m_window->setFocus();
    takeKeyboard();
    watchClicksOutside();
}

void PickerPanel::takeKeyboard()
{
    // With the time of the shortcut's press, so that a window manager's focus-stealing rules see
    // the user's own action; where it still refuses, the panel grabs the keyboard as launchers do.
    m_window->activateWindow();
    requestActivation(m_window->winId(), lastUserInputTime());
    m_focusChecksDone = 0;
    m_focusCheck.start();
}

void PickerPanel::checkFocus()
{
    if (!m_window) {
        m_focusCheck.stop();
        return;
    }
    ++m_focusChecksDone;
    QWindow* handle = m_window->windowHandle();
    if (m_focusChecksDone >= firstGrabCheck && !m_window->isActiveWindow() && handle &&
        handle->setKeyboardGrabEnabled(true)) {
        // Keys reach it through the grab, and a click outside closes it: a loss of focus no longer
        // tells anything.
        m_keyboardGrabbed = true;
        m_focusCheck.stop();
        pickerLog().info("The window manager gave the picker no focus; it holds the keyboard instead");
        return;
    }
    if (m_focusChecksDone >= focusChecks) {
        m_focusCheck.stop();
        m_window->closesOnFocusLoss = true;
        if (!m_window->isActiveWindow())
            m_window->lostFocus(); // given and taken back, with no grab to be had
    }
}

void PickerPanel::watchClicksOutside()
{
    // A click on the desktop, a panel or the tray takes no focus from the panel: such clicks are
    // seen here. Clicks on the panel itself are its own.
    QPointer<KeyablePanel> window(m_window);
    m_clicksOutside = std::make_unique<X11ButtonPressWatcher>([window](int x, int y) {
        if (!window || !window->events)
            return;
        const qreal scale = window->devicePixelRatioF();
        const QRect panel = window->panelGeometry(); // a click in the shadow is one outside
        const QRectF inServerPixels(QPointF(panel.topLeft()) * scale, QSizeF(panel.size()) * scale);
        if (inServerPixels.contains(QPointF(x, y)))
            return;
        // Reported after this event is done, since the answer closes the panel.
        QTimer::singleShot(0, window, [window] {
            if (window && window->events)
                window->events->clickedElsewhere();
        });
    });
}

void PickerPanel::build(const PickerContent& content, PickerEvents& events)
{
    using namespace picker_layout;
    m_window = new KeyablePanel(content.height);
    m_window->events = &events;
    QWidget* window = m_window->surface(); // what is laid out below is placed on the panel itself
    const int height = static_cast<int>(content.height);

    // Rows from the top, 8 below the edge.
    for (std::size_t i = 0; i < content.rows.size(); ++i) {
        const PickerRowContent& row = content.rows[i];
        const bool hasThumbnail = row.isImage && !row.thumbnailKey.empty();
        std::optional<QString> tag;
        if (row.tag)
            tag = QString::fromStdString(*row.tag);
        auto* view = new PickerRow(QString::fromStdString(row.badge), QString::fromStdString(row.title),
                                   row.isImage, hasThumbnail, tag, static_cast<int>(rowHeight), window);
        view->move(6, static_cast<int>(verticalPadding + rowHeight * double(i)));
        view->onHover = [&events, i] { events.rowHovered(i); };
        view->onClick = [&events, i] { events.rowClicked(i); };
        if (hasThumbnail) {
            const QString key = QString::fromStdString(row.thumbnailKey);
            if (auto image = m_thumbnails.find(key)) {
                view->setThumbnail(*image);
            } else {
                // After the panel is on screen: reading a large image from the store takes a moment.
                QPointer<PickerRow> target(view);
                QTimer::singleShot(0, &m_thumbnails, [this, key, bytes = row.imageBytes, target] {
                    m_thumbnails.load(key, bytes, [target](const QImage& image) {
                        if (target)
                            target->setThumbnail(image);
                    });
                });
            }
        }
        m_rows.push_back(view);
    }
    if (content.rows.empty()) {
        auto* empty = new QLabel(QStringLiteral("No clipboard history yet"), window);
        QFont font = empty->font();
        font.setPointSizeF(12);
        empty->setFont(font);
        empty->setAlignment(Qt::AlignCenter);
        QColor tertiary = window->palette().color(QPalette::WindowText);
        tertiary.setAlphaF(0.3f);
        setTextColour(*empty, tertiary);
        empty->setGeometry(16, 8, 368, 28);
    }

    // The separator, the two chip rows and the detail line keep their distance from the bottom.
    auto* separator = new QWidget(window);
    separator->setGeometry(8, height - 88 - 1, 384, 1);
    separator->setObjectName("separator");
    setFillColour(*separator, Palette::border().resolve(window->palette()));

    // A row is laid out as the layout says; where the desktop's font is wider than the one the layout
    // was drawn for, the row's texts shrink in steps until the row fits between the insets.
    const auto fittingScale = [&](const std::vector<PickerChipContent>& chips) {
        double scale = 1.0;
        for (; scale > 0.7; scale -= 0.05) {
            double width = chipInset * 2 - chipGap;
            for (const PickerChipContent& chip : chips)
                width += ChipView::widthFor(QString::fromStdString(chip.keycap),
                                            QString::fromStdString(chip.label), scale) +
                         chipGap;
            if (width <= picker_layout::panelWidth)
                break;
        }
        return scale;
    };
    // One scale for both rows, so that their texts match.
    const double scale = std::min(fittingScale(content.formatChips), fittingScale(content.aiChips));
    const auto layoutChips = [&](const std::vector<PickerChipContent>& chips, int bottomY) {
        double x = chipInset;
        for (const PickerChipContent& chip : chips) {
            auto* view =
                new ChipView(QString::fromStdString(chip.keycap), QString::fromStdString(chip.label),
                             static_cast<int>(chipHeight),
                             chip.aiGroup ? ChipView::Group::ai : ChipView::Group::format, window, scale);
            view->move(static_cast<int>(x), height - bottomY - static_cast<int>(chipHeight));
            x += view->width() + chipGap;
            const PickerChip which = chip.chip;
            view->onClick = [&events, which] { events.chipClicked(which); };
            m_chips[which] = view;
        }
    };
    layoutChips(content.formatChips, 56);
    layoutChips(content.aiChips, 26);

    auto* detail = new QLabel(window);
    QFont detailFont = detail->font();
    detailFont.setPointSizeF(10);
    detailFont.setWeight(QFont::Medium);
    detail->setFont(detailFont);
    detail->setGeometry(12, height - 8 - static_cast<int>(detailHeight), 378, static_cast<int>(detailHeight));
    setTextColour(*detail, Palette::detailText().resolve(window->palette()));
    detail->setObjectName("detail");
    m_detail = detail;
}

void PickerPanel::setHighlightedRow(std::optional<std::size_t> index)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setHighlighted(index && *index == i);
}

void PickerPanel::setChipEnabled(PickerChip chip, bool enabled)
{
    if (auto found = m_chips.find(chip); found != m_chips.end())
        found->second->setChipEnabled(enabled);
}

void PickerPanel::setDetail(const std::string& detail)
{
    if (auto* label = qobject_cast<QLabel*>(m_detail)) {
        const QString text = QString::fromStdString(detail);
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    }
}

void PickerPanel::close()
{
    m_rows.clear();
    m_chips.clear();
    m_detail = nullptr;
    m_focusCheck.stop();
    m_clicksOutside.reset();
    if (m_window && m_keyboardGrabbed && m_window->windowHandle())
        m_window->windowHandle()->setKeyboardGrabEnabled(false);
    m_keyboardGrabbed = false;
    if (m_window) {
        m_window->events = nullptr;
        m_window->hide();
        m_window->deleteLater(); // may be inside one of its own event handlers
        m_window = nullptr;
    }
}

} // namespace brimla
