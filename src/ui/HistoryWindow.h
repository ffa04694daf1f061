#pragma once

#include "historywindow/HistoryWindowView.h"
#include "ui/ThumbnailCache.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace brimla {

class ChipView;
class HistoryListModel;
class HistoryPanel;
class MenuBarView;
class X11ButtonPressWatcher;

// The window that drops down from the tray icon (the Qt HistoryWindowView): header, search field,
// the history as a list, the chips for the highlighted item and the footer. Keys go to the
// MenuBarView as virtual key codes before the search field sees them; what it does not use is
// typing. Closes when another window takes the focus, or a click lands outside this application's
// windows (on the desktop or a panel, which take no focus).
class HistoryWindow final : public QObject, public HistoryWindowView {
    Q_OBJECT
public:
    static constexpr int width = 400;
    static constexpr int height = 560;

    explicit HistoryWindow(MenuBarView& menu);
    ~HistoryWindow() override;

    // Shows the window beside `anchor` (the tray icon's place on the screen), or at the pointer
    // when the tray does not tell where its icon is.
    void present(const QRect& anchor);
    bool isShown() const;
    // The window, for tests and screenshots; null until first shown.
    QWidget* window() const;
    QListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }

    // The header's and footer's buttons.
    std::function<void()> onCapture;
    std::function<void()> onSettings;
    std::function<void()> onQuit;

    void setChrome(const HistoryWindowChrome& chrome) override;
    void showItems(const std::vector<ClipboardItem>& visible, std::size_t totalCount) override;
    void appendItems(const std::vector<ClipboardItem>& more) override;
    void setSearchText(const std::string& search) override;
    void setHighlighted(const std::optional<UUID>& id) override;
    void setChipEnabled(PickerChip chip, bool enabled) override;
    void setClearConfirmationShown(bool shown) override;
    void close(bool hideApplication) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildChips(const HistoryWindowChrome& chrome);
    void showEmptyStateOrList();
    void showContextMenu(const QPoint& position);
    void recolour();
    void watchClicksOutside();
    std::vector<struct HistoryRow> rowsOf(const std::vector<ClipboardItem>& items) const;

    MenuBarView& m_menu;
    ThumbnailCache m_thumbnails;
    QPointer<HistoryPanel> m_panel;
    std::unique_ptr<X11ButtonPressWatcher> m_clicksOutside;
    HistoryListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QToolButton* m_capture = nullptr;
    QLabel* m_shortcuts = nullptr;
    QStackedWidget* m_body = nullptr; // the list, or an empty state
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyDetail = nullptr;
    QWidget* m_chipRows = nullptr;
    QStackedWidget* m_footer = nullptr; // the count and buttons, or the clear confirmation
    QLabel* m_count = nullptr;
    std::map<PickerChip, ChipView*> m_chips;
    std::string m_searchText;
};

} // namespace brimla
