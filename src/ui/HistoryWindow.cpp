/*
 * Builds and drives the history popup: a frameless panel with a header, search field, paged list
 * of clipboard items, chip rows and footer. build creates it lazily, and MenuBarView then updates
 * it through setChrome, showItems, appendItems, setSearchText, setHighlighted and the other
 * setters. User actions (key presses, row clicks, context menu choices, chip and footer buttons)
 * are passed to MenuBarView. present places the panel near an anchor or the pointer and takes the
 * focus, and losing the focus or a click outside our windows asks MenuBarView to close it. Colours
 * are applied in recolour and renewed when the palette changes.
 */
#include "ui/HistoryWindow.h"

#include "adapters/x11/X11ButtonPressWatcher.h"
#include "adapters/x11/X11WindowHints.h"
#include "base/Clock.h"
#include "historywindow/MenuBarView.h"
#include "ui/ChipView.h"
#include "ui/Glyphs.h"
#include "ui/HistoryListModel.h"
#include "ui/HistoryRowDelegate.h"
#include "ui/KeyPresses.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brimla {

// The window itself: frameless, above others, out of the taskbar; drawn opaque in the palette's
// window colour with a rounded border, since without a compositor nothing can be translucent.
class HistoryPanel final : public QWidget {
public:
    // The size is fixed at the window's width and height constants, which present's placement
    // arithmetic relies on.
    HistoryPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setFixedSize(HistoryWindow::width, HistoryWindow::height);
        setWindowTitle(QStringLiteral("Brimla Clipboard"));
    }

    std::function<void()> onFocusLost;
    std::function<void()> onPaletteChange;

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        keepOnAllDesktopsOutOfTaskbar(winId());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(QPen(Palette::border().resolve(palette()), 1.0));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && onPaletteChange)
            onPaletteChange();
        if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
            // Another window took the focus. Told after this event, since the answer hides us.
            QPointer<HistoryPanel> self(this);
            // The QPointer and the repeated checks cover the panel being deleted, hidden or
            // reactivated before the queued call runs.
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible() && !self->isActiveWindow() && self->onFocusLost)
                    self->onFocusLost();
            });
        }
    }
};

namespace {

// The search field's rounded well.
class SearchWell final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::fill(Palette::Tint::surface, Palette::State::rest).resolve(palette()));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }
};

QColor secondaryText(const QPalette& palette)
{
    QColor colour = palette.color(QPalette::WindowText);
    // Secondary text is the window text colour at 55% alpha, shared by the labels, icons and
    // placeholder text.
    colour.setAlphaF(0.55f);
    return colour;
}

QLabel* label(const QString& text, double pointSize, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* made = new QLabel(text, parent);
    QFont font = made->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    made->setFont(font);
    return made;
}

constexpr int screenMargin = 6;

QToolButton* glyphButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

HistoryWindow::HistoryWindow(MenuBarView& menu) : m_menu(menu) {}

HistoryWindow::~HistoryWindow()
{
    // The list sends its viewport's filter events while it is being destroyed, when it is no longer
    // a list to ask about.
    m_list = nullptr;
    // The panel has no Qt parent, so it is deleted here; m_list was cleared first, so
    // eventFilter's m_list check skips the events sent during that deletion.
    delete m_panel.data();
}

QWidget* HistoryWindow::window() const
{
    return m_panel.data();
}

bool HistoryWindow::isShown() const
{
    return m_panel && m_panel->isVisible();
}

void HistoryWindow::build()
{
    // Returns when already built; most setters call build first, so the widgets exist whichever
    // call comes first.
    if (m_panel)
        return;
    m_panel = new HistoryPanel;
    HistoryPanel* panel = m_panel.data();
    // Losing the focus asks the menu to close with false, the same argument a click outside
    // passes.
    panel->onFocusLost = [this] { m_menu.closeMenu(false); };
    panel->onPaletteChange = [this] { recolour(); };
    // Key presses on the panel itself reach eventFilter, as do those on the search field installed
    // below.
    panel->installEventFilter(this);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(8);

    // Header: the name, the shortcuts, capture and settings.
    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Brimla Clipboard"), 12.5, panel, QFont::DemiBold));
    header->addStretch();
    m_capture = glyphButton(panel);
    m_capture->setIconSize(QSize(18, 18));
    connect(m_capture, &QToolButton::clicked, this, [this] {
        if (onCapture)
            onCapture();
    });
    header->addWidget(m_capture);
    auto* settings = new QPushButton(QStringLiteral("Settings"), panel);
    settings->setFocusPolicy(Qt::NoFocus);
    connect(settings, &QPushButton::clicked, this, [this] {
        if (onSettings)
            onSettings();
    });
    header->addWidget(settings);
    layout->addLayout(header);
    // Left empty here; setChrome fills it with the shortcuts line.
    m_shortcuts = label(QString(), 9, panel);
    layout->addWidget(m_shortcuts);

    // The search bar.
    auto* well = new SearchWell(panel);
    well->setFixedHeight(32);
    auto* searchRow = new QHBoxLayout(well);
    searchRow->setContentsMargins(9, 0, 4, 0);
    searchRow->setSpacing(6);
    auto* magnifier = new QLabel(well);
    magnifier->setObjectName(QStringLiteral("magnifier"));
    magnifier->setFixedSize(16, 16);
    searchRow->addWidget(magnifier);
    m_search = new QLineEdit(well);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search history"));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = m_search->palette();
    // A transparent base lets the well's rounded fill show through the frameless field.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    m_search->installEventFilter(this);
    // textEdited fires only for user edits, not for setText, so setSearchText can mirror the
    // menu's search without sending it back.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_menu.setSearch(text.toStdString()); });
    searchRow->addWidget(m_search, 1);
    m_clearSearch = glyphButton(well);
    m_clearSearch->setIconSize(QSize(14, 14));
    m_clearSearch->setToolTip(QStringLiteral("Clear"));
    m_clearSearch->hide();
    // Clearing goes to the menu; the field itself is not emptied here.
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_menu.setSearch({}); });
    searchRow->addWidget(m_clearSearch);
    layout->addWidget(well);

    // The list, or what is shown in its place.
    m_body = new QStackedWidget(panel);
    m_model = new HistoryListModel(m_thumbnails, this);
    m_model->hasMore = [this] { return m_menu.hasMore(); };
    m_model->loadMore = [this] {
        // Not from inside the view's own layout pass, which asked.
        QTimer::singleShot(0, this, [this] { m_menu.loadMore(); });
    };
    m_list = new QListView(m_body);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HistoryRowDelegate(m_list));
    m_list->setUniformItemSizes(true); // one row's size serves all: no pass over every row
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Mouse tracking lets entered fire on hover, which moves the highlight, and lets the delegate
    // see the hover state.
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Right clicks raise customContextMenuRequested instead of a built-in menu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    m_list->viewport()->setAutoFillBackground(false);
    // Clicks on rows are taken from the viewport in eventFilter, on release.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::entered, this, [this](const QModelIndex& index) {
        if (const HistoryRow* row = m_model->row(index.row()))
            if (auto id = UUID::parse(row->id.toStdString()))
                m_menu.highlight(*id);
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &HistoryWindow::showContextMenu);
    m_body->addWidget(m_list);

    auto* empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    m_emptyIcon = new QLabel(empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyIcon);
    m_emptyTitle = label(QString(), 12, empty, QFont::Medium);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    emptyLayout->addWidget(m_emptyTitle);
    m_emptyDetail = label(QString(), 10, empty);
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyDetail);
    emptyLayout->addStretch();
    m_body->addWidget(empty);
    layout->addWidget(m_body, 1);

    // The chip rows, filled by setChrome.
    m_chipRows = new QWidget(panel);
    layout->addWidget(m_chipRows);

    // Footer: the count, Clear and Quit; or the confirmation that Clear asks for.
    m_footer = new QStackedWidget(panel);
    m_footer->setFixedHeight(30);
    auto* normal = new QWidget(m_footer);
    auto* normalRow = new QHBoxLayout(normal);
    normalRow->setContentsMargins(2, 0, 0, 0);
    m_count = label(QString(), 10, normal);
    normalRow->addWidget(m_count);
    normalRow->addStretch();
    auto* clearButton = new QPushButton(QStringLiteral("Clear"), normal);
    clearButton->setFocusPolicy(Qt::NoFocus);
    // This Clear only asks; the confirmation page's own Clear button calls confirmClear.
    connect(clearButton, &QPushButton::clicked, this, [this] { m_menu.askToClear(); });
    normalRow->addWidget(clearButton);
    auto* quit = new QPushButton(QStringLiteral("Quit"), normal);
    quit->setFocusPolicy(Qt::NoFocus);
    connect(quit, &QPushButton::clicked, this, [this] {
        if (onQuit)
            onQuit();
    });
    normalRow->addWidget(quit);
    m_footer->addWidget(normal);
    auto* confirm = new QWidget(m_footer);
    auto* confirmRow = new QHBoxLayout(confirm);
    confirmRow->setContentsMargins(2, 0, 0, 0);
    confirmRow->addWidget(label(QStringLiteral("Clear all clipboard items?"), 10.5, confirm, QFont::Medium));
    confirmRow->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), confirm);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, [this] { m_menu.cancelClear(); });
    confirmRow->addWidget(cancel);
    auto* confirmClear = new QPushButton(QStringLiteral("Clear"), confirm);
    confirmClear->setObjectName(QStringLiteral("confirmClear"));
    confirmClear->setFocusPolicy(Qt::NoFocus);
    connect(confirmClear, &QPushButton::clicked, this, [this] { m_menu.confirmClear(); });
    confirmRow->addWidget(confirmClear);
    m_footer->addWidget(confirm);
    layout->addWidget(m_footer);

    // Colours are applied once every widget exists, since recolour touches most of them.
    recolour();
}

void HistoryWindow::buildChips(const HistoryWindowChrome& chrome)
{
    // Everything from a previous call is removed first (the chip views, the old layout and the
    // remaining direct children such as the row labels), so the rows are rebuilt from scratch.
    for (auto& [chip, view] : m_chips)
        delete view;
    m_chips.clear();
    delete m_chipRows->layout();
    qDeleteAll(m_chipRows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));

    constexpr int chipHeight = 24;
    constexpr int rowLabelWidth = 42;
    // Room for chips beside the row label, after the panel's 12-pixel side margins on each side.
    const int available = width - 24 - rowLabelWidth;
    // One scale for both rows, small enough that each fits beside its label.
    const auto rowWidth = [](const std::vector<PickerChipContent>& chips, double scale) {
        int total = 0;
        for (const PickerChipContent& chip : chips)
            total += ChipView::widthFor(QString::fromStdString(chip.keycap),
                                        QString::fromStdString(chip.label), scale) +
                     6;
        // Each chip counts its own width plus the 6-pixel spacing of its row layout.
        return total;
    };
    double scale = 1.0;
    // Shrinks both rows together in steps of 0.05 until the wider one fits or the scale reaches
    // about 0.7; a row still too wide at that floor is laid out anyway.
    while (scale > 0.7 &&
           std::max(rowWidth(chrome.formatChips, scale), rowWidth(chrome.aiChips, scale)) > available)
        scale -= 0.05;

    auto* rows = new QVBoxLayout(m_chipRows);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(6);
    const auto addRow = [&](const QString& title, const std::vector<PickerChipContent>& chips) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* name = label(title, 9, m_chipRows, QFont::Medium);
        name->setObjectName(QStringLiteral("chipRowName"));
        name->setFixedWidth(rowLabelWidth);
        row->addWidget(name);
        for (const PickerChipContent& content : chips) {
            auto* chip = new ChipView(
                QString::fromStdString(content.keycap), QString::fromStdString(content.label), chipHeight,
                content.aiGroup ? ChipView::Group::ai : ChipView::Group::format, m_chipRows, scale);
            // Fixed at the size the chip chose for itself, so the layout neither stretches nor
            // squeezes it.
            chip->setFixedSize(chip->size());
            const PickerChip which = content.chip;
            chip->onClick = [this, which] { m_menu.chipClicked(which); };
            // Indexed by chip so setChipEnabled can reach the view later.
            m_chips[which] = chip;
            row->addWidget(chip);
        }
        row->addStretch();
        rows->addLayout(row);
    };
    addRow(QStringLiteral("Paste"), chrome.formatChips);
    addRow(QStringLiteral("AI"), chrome.aiChips);
    // New chips need the current colours too, which recolour gives them through updateAppearance.
    recolour();
}

void HistoryWindow::setChrome(const HistoryWindowChrome& chrome)
{
    // The window is built if needed, and the chip rows are rebuilt from scratch on every call.
    build();
    m_shortcuts->setText(QString::fromStdString(chrome.shortcutsLine));
    m_capture->setToolTip(QString::fromStdString(chrome.captureHelp));
    buildChips(chrome);
}

std::vector<HistoryRow> HistoryWindow::rowsOf(const std::vector<ClipboardItem>& items) const
{
    // One clock reading for the whole batch, so every row's relative date is measured from the
    // same moment.
    const SystemTime now = SystemClock().now();
    std::vector<HistoryRow> rows;
    rows.reserve(items.size());
    for (const ClipboardItem& item : items) {
        HistoryRow row;
        row.id = QString::fromStdString(item.id.toString());
        row.title = QString::fromStdString(item.displayTitle());
        row.date = QString::fromStdString(item.relativeDate(now));
        if (item.contentType == ClipboardContentType::image) {
            row.kind = HistoryRow::Kind::image;
            if (item.imageData)
                row.imageBytes = [bytes = item.imageData] { return bytes.value(); };
        } else if (item.isURL()) {
            row.kind = HistoryRow::Kind::link;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void HistoryWindow::showItems(const std::vector<ClipboardItem>& visible, std::size_t totalCount)
{
    build();
    m_model->setRows(rowsOf(visible));
    // The count is the total, not the rows shown: '1 item' for one and 'N items' otherwise,
    // including 0.
    m_count->setText(QString::number(totalCount) +
                     (totalCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items")));
    showEmptyStateOrList();
}

void HistoryWindow::appendItems(const std::vector<ClipboardItem>& more)
{
    build();
    m_model->appendRows(rowsOf(more));
    showEmptyStateOrList();
}

void HistoryWindow::showEmptyStateOrList()
{
    // Needs build to have run, since it reads the panel's palette; any row at all shows the list.
    if (m_model->rowCount() > 0) {
        m_body->setCurrentIndex(0);
        return;
    }
    const QColor tertiary = secondaryText(m_panel->palette());
    // Without search text the empty state means no history at all; with it, no match for that
    // search, and the detail line is hidden.
    if (m_searchText.empty()) {
        m_emptyIcon->setPixmap(glyphIcon(Glyph::clipboard, tertiary, 36).pixmap(36, 36));
        m_emptyTitle->setText(QStringLiteral("No clipboard history"));
        m_emptyDetail->setText(QStringLiteral("Copy something to start"));
        m_emptyDetail->show();
    } else {
        m_emptyIcon->setPixmap(glyphIcon(Glyph::magnifier, tertiary, 36).pixmap(36, 36));
        m_emptyTitle->setText(QStringLiteral("No matches for \u201c") + QString::fromStdString(m_searchText) +
                              QStringLiteral("\u201d"));
        m_emptyDetail->hide();
    }
    m_body->setCurrentIndex(1);
}

void HistoryWindow::setSearchText(const std::string& search)
{
    build();
    m_searchText = search;
    const QString text = QString::fromStdString(search);
    // Set only when it differs, so an unchanged search does not reset the cursor or selection in
    // the field.
    if (m_search->text() != text)
        m_search->setText(text);
    m_clearSearch->setVisible(!search.empty());
}

void HistoryWindow::setHighlighted(const std::optional<UUID>& id)
{
    build();
    // No id becomes the empty key, which unhighlights every row and skips the scroll because
    // indexOf gives -1.
    const QString key = id ? QString::fromStdString(id->toString()) : QString();
    m_model->setHighlighted(key);
    if (const int row = m_model->indexOf(key); row >= 0)
        m_list->scrollTo(m_model->index(row));
}

void HistoryWindow::setChipEnabled(PickerChip chip, bool enabled)
{
    // There is no build here: before setChrome there are no chips, and the call does nothing, as
    // it does for an unknown chip.
    if (auto found = m_chips.find(chip); found != m_chips.end())
        found->second->setChipEnabled(enabled);
}

void HistoryWindow::setClearConfirmationShown(bool shown)
{
    build();
    m_footer->setCurrentIndex(shown ? 1 : 0);
}

void HistoryWindow::present(const QRect& anchor)
{
    build();
    const QPoint pointer = QCursor::pos();
    // The screen is chosen by the anchor's centre when one is given, else by the pointer, falling
    // back to the primary screen.
    QScreen* screen = QGuiApplication::screenAt(anchor.isValid() ? anchor.center() : pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QPoint origin;
    if (anchor.isValid()) {
        // Below an icon in the upper half of the screen, above one in the lower half.
        const bool below = anchor.center().y() < area.center().y();
        origin =
            QPoint(anchor.center().x() - width / 2, below ? anchor.bottom() + 6 : anchor.top() - 6 - height);
    } else {
        // Without an anchor the panel sits 8 pixels below the pointer, centred on it, and flips
        // above when it would pass the free area's bottom. With the bottom at 1079 and the pointer
        // at y 1050, it goes to 1042 less the height.
        origin = QPoint(pointer.x() - width / 2, pointer.y() + 8);
        if (origin.y() + height > area.bottom())
            origin.setY(pointer.y() - 8 - height);
    }
    // Kept a little inside the screen's free area.
    const QRect inside = area.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    // The upper bound never falls below the lower, so on a screen narrower or shorter than the
    // panel std::clamp stays defined and the panel keeps to the top-left inside corner.
    origin.setX(std::clamp(origin.x(), inside.left(), std::max(inside.left(), inside.right() + 1 - width)));
    origin.setY(std::clamp(origin.y(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - height)));
    m_panel->move(origin);
    // Qt lets go of the focus of a window hidden while it had it only a moment later (in case the
    // focus comes straight back); shown again before that, the window would get the keyboard from
    // the window manager without Qt counting it as active, and its keys would go nowhere.
    const bool stillFocusedForQt =
        m_panel->windowHandle() && QGuiApplication::focusWindow() == m_panel->windowHandle();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    requestActivation(m_panel->winId(), 0);
    if (stillFocusedForQt)
        QApplication::setActiveWindow(m_panel);
    // The search field takes the keyboard so typing filters at once; eventFilter still sees its
    // key presses first.
    m_search->setFocus();
    watchClicksOutside();
}

void HistoryWindow::watchClicksOutside()
{
    // Assigning a new watcher replaces any from an earlier present, so only one watches at a time.
    m_clicksOutside = std::make_unique<X11ButtonPressWatcher>([this](int x, int y) {
        // A click on a window of ours is its own: the panel, its context menu, the tray icon
        // (whose click opens and closes the window itself).
        const QPoint logical = QPointF(QPointF(x, y) / qApp->devicePixelRatio()).toPoint();
        if (!isShown() || QApplication::topLevelAt(logical))
            return;
        // After this event: closing ends the watcher that reports it.
        QTimer::singleShot(0, m_panel, [this] {
            if (isShown())
                m_menu.closeMenu(false);
        });
    });
}

void HistoryWindow::close(bool /*hideApplication*/)
{
    // The watcher goes first, so no click arriving during the hide asks to close again.
    m_clicksOutside.reset();
    // Hiding the only window of ours that was active gives the focus back to the window that had
    // it before; that is what hiding the application means here.
    if (m_panel)
        m_panel->hide();
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_panel && m_panel->isVisible()) {
        // Key presses from the panel and the search field go to the menu first; a handled key is
        // consumed so the field does not also type it.
        const std::optional<KeyPress> press = keyPressOf(*static_cast<QKeyEvent*>(event));
        if (press && m_menu.handleKey(press->keyCode, {press->shift, press->option, press->command}))
            return true;
    }
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        const HistoryRow* row = m_model->row(index.row());
        const std::optional<UUID> id = row ? UUID::parse(row->id.toStdString()) : std::nullopt;
        // Only a left release over a row with a valid id acts: on the delete square it deletes,
        // anywhere else it pastes. Other buttons fall through, so right clicks reach the context
        // menu.
        if (mouse->button() == Qt::LeftButton && id) {
            // Hit-tested with the same rectangle the delegate draws the trash glyph in.
            if (HistoryRowDelegate::deleteButtonRect(m_list->visualRect(index))
                    .contains(mouse->position().toPoint()))
                m_menu.deleteItem(*id);
            else
                m_menu.paste(*id);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HistoryWindow::showContextMenu(const QPoint& position)
{
    const QModelIndex index = m_list->indexAt(position);
    const HistoryRow* row = m_model->row(index.row());
    const std::optional<UUID> found = row ? UUID::parse(row->id.toStdString()) : std::nullopt;
    if (!found)
        return;
    const UUID id = *found;
    // The row is highlighted first, so the menu's target is visibly the row that was clicked.
    m_menu.highlight(id);
    using Format = ConvertFlow::Format;
    QMenu menu(m_panel);
    menu.addAction(QStringLiteral("Paste"), this, [this, id] { m_menu.paste(id); });
    // Images get only the plain Paste; the format conversions and translations are offered for
    // text and links.
    if (row->kind == HistoryRow::Kind::image) {
        menu.addSeparator();
    } else {
        menu.addAction(QStringLiteral("Paste as Plain Text"), this, [this, id] { m_menu.pastePlain(id); });
        menu.addAction(QStringLiteral("Paste as Rich Text"), this, [this, id] { m_menu.pasteRich(id); });
        menu.addAction(QStringLiteral("Paste as Markdown"), this,
                       [this, id] { m_menu.pasteConverted(id, Format::markdown); });
        menu.addAction(QStringLiteral("Paste as JSON"), this,
                       [this, id] { m_menu.pasteConverted(id, Format::json); });
        menu.addSeparator();
        const MenuBarView::Languages languages = m_menu.languages();
        menu.addAction(QStringLiteral("Translate \u2192 ") + QString::fromStdString(languages.primary), this,
                       [this, id] { m_menu.translate(id, false); });
        menu.addAction(QStringLiteral("Translate \u2192 ") + QString::fromStdString(languages.secondary),
                       this, [this, id] { m_menu.translate(id, true); });
    }
    menu.addAction(QStringLiteral("Structure with AI \u2192 Markdown"), this,
                   [this, id] { m_menu.aiConvert(id, Format::markdown); });
    menu.addAction(QStringLiteral("Structure with AI \u2192 JSON"), this,
                   [this, id] { m_menu.aiConvert(id, Format::json); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Copy"), this, [this, id] { m_menu.copy(id); });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"), this, [this, id] { m_menu.deleteItem(id); });
    QFont destructive = remove->font();
    destructive.setWeight(QFont::DemiBold);
    remove->setFont(destructive);
    // exec blocks until the menu closes; the menu is its own top-level window, which the click
    // watcher counts as ours.
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

void HistoryWindow::recolour()
{
    // Called at the end of build and on palette changes, so before build there is nothing to
    // colour.
    if (!m_panel)
        return;
    const QPalette& appearance = m_panel->palette();
    const QColor secondary = secondaryText(appearance);
    setTextColour(*m_shortcuts, secondary);
    setTextColour(*m_count, secondary);
    setTextColour(*m_emptyTitle, secondary);
    setTextColour(*m_emptyDetail, secondary);
    for (QLabel* name : m_chipRows->findChildren<QLabel*>(QStringLiteral("chipRowName")))
        setTextColour(*name, secondary);
    if (auto* magnifier = m_panel->findChild<QLabel*>(QStringLiteral("magnifier")))
        magnifier->setPixmap(glyphIcon(Glyph::magnifier, secondary, 16).pixmap(16, 16));
    m_clearSearch->setIcon(glyphIcon(Glyph::clearField, secondary, 14));
    QPalette field = m_search->palette();
    field.setColor(QPalette::Text, appearance.color(QPalette::WindowText));
    field.setColor(QPalette::PlaceholderText, secondary);
    m_search->setPalette(field);
    m_capture->setIcon(glyphIcon(Glyph::viewfinder, appearance.color(QPalette::WindowText), 18));
    if (auto* confirmClear = m_panel->findChild<QPushButton*>(QStringLiteral("confirmClear")))
        setTextColour(*confirmClear, Palette::destructiveText().resolve(appearance));
    for (auto& [chip, view] : m_chips)
        view->updateAppearance();
    // Refreshes the empty-state icon, which is also rendered in the current colour.
    showEmptyStateOrList();
}

} // namespace brimla
