#pragma once

#include "base/CurrentTask.h"
#include "base/Lifetime.h"
#include "base/RepeatingTimer.h"
#include "base/UUID.h"
#include "convert/ConvertFlow.h"
#include "history/ClipboardItem.h"
#include "historywindow/HistoryWindowView.h"
#include "picker/ConversionTask.h"
#include "picker/PasteActions.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

class AIClient;
class Clock;
class ClipboardMonitor;
class FrontAppPaster;
class HUD;
class HistoryStore;
class HistoryWindowView;
class KeyboardLayout;
class Keychain;
class Pasteboard;
class RunningApplication;
class TaskRunner;
class UserSettings;

// The history window's logic: the visible list and its search, the highlighted item, the key map
// and the actions on the highlighted item, each ending in a paste into the application that was
// in front. Main thread only; conversions and AI calls run on the task runners.
class MenuBarView final {
public:
    struct Modifiers {
        bool shift = false;
        bool option = false;
        bool command = false;
    };
    // What a key asks for; `unused` keys pass on to the search field.
    enum class KeyAction {
        unused,
        paste,
        pastePlain,
        deleteItem,
        escape,
        moveDown,
        moveUp,
        pasteRich,
        translatePrimary,
        translateSecondary,
        pasteMarkdown,
        pasteJSON,
        aiMarkdown,
        aiJSON,
    };
    static KeyAction resolveKey(int keyCode, Modifiers modifiers);

    // The most items listed while the search field is empty.
    static constexpr std::size_t unsearchedLimit = 100;
    // Search results are read in pages of this many, the next when the list is scrolled to its end.
    static constexpr std::size_t pageSize = 100;
    // How often, in seconds, the open window asks whether another process changed the store.
    static constexpr double storeWatchInterval = 0.5;

    struct Services {
        Pasteboard& pasteboard;
        MainQueue& queue;
        const Clock& clock;
        HUD& hud;
        FrontAppPaster& paster;
        const UserSettings& settings;
        const KeyboardLayout& layout;
        Keychain& keychain;
        AIClient& aiClient;
        TaskRunner& conversionRunner; // Converter::convert
        TaskRunner& aiRunner;         // key reads (which may block) and AI requests
    };

    // `monitor` may be null; its suppressNextChange is set before an item is put back.
    MenuBarView(Services services, ClipboardMonitor* monitor, HistoryStore& store);
    ~MenuBarView();
    MenuBarView(const MenuBarView&) = delete;
    MenuBarView& operator=(const MenuBarView&) = delete;

    // Opens on `view` with an empty search and the first item highlighted; actions paste into
    // `targetApp`. While open, the list follows changes that other processes make to the store.
    void open(HistoryWindowView& view, std::shared_ptr<RunningApplication> targetApp);
    bool isOpen() const { return m_view != nullptr; }
    // Reads the history again (after the store changed), keeping the highlight when its item is
    // still listed.
    void reload();
    // Reads the next page of search results, when there is one.
    void loadMore();
    bool hasMore() const { return m_hasMore; }

    void setSearch(std::string search);
    const std::string& search() const { return m_search; }
    const std::vector<ClipboardItem>& items() const { return m_items; }
    const std::optional<UUID>& highlightedID() const { return m_highlightedID; }
    void highlight(const UUID& id);

    // True when the key was used.
    bool handleKey(int keyCode, Modifiers modifiers);
    void moveHighlight(int delta);

    // The chip's action on the highlighted item; the keys name the same actions.
    void chipClicked(PickerChip chip);
    // The actions; each takes an item of the visible list.
    void perform(PickerChip chip, const UUID& id);
    void copy(const UUID& id);
    void paste(const UUID& id);
    void pastePlain(const UUID& id);
    void pasteRich(const UUID& id);
    void pasteConverted(const UUID& id, ConvertFlow::Format format);
    void aiConvert(const UUID& id, ConvertFlow::Format format);
    void translate(const UUID& id, bool secondary);
    void deleteItem(const UUID& id);

    // "Clear" asks first; only confirmClear() empties the history.
    void askToClear();
    void cancelClear();
    void confirmClear();
    bool confirmingClear() const { return m_confirmClear; }

    void closeMenu(bool hideApplication);

    // The translation languages' names, for the context menu.
    struct Languages {
        std::string primary;
        std::string secondary;
    };
    Languages languages() const;

    // The conversion that has landed for an item during this opening.
    std::optional<Conversion> conversion(const UUID& id) const;

private:
    using Task = std::shared_ptr<ConversionTask>;

    const ClipboardItem* listed(const UUID& id) const;
    // Lists the items again for the search, without counting the history anew.
    void relist();
    // Appends up to `count` more items of the list to m_items.
    void fetchPage(std::size_t count);
    // Reads the history again when another process changed the store.
    void followChangesElsewhere();
    void setHighlighted(std::optional<UUID> id);
    Task startConversion(const ClipboardItem& item);
    void refreshChips();
    // What the AI actions are handed: dropped unless this opening is still on, the window closed
    // once the key has been found.
    PasteActions::Handoff closingOnceKeyFound();
    // Whether the window is still open since the opening numbered `opening`.
    bool isOpening(CurrentTask::ID opening) const;
    HistoryWindowChrome chrome() const;
    // The picker's shortcut as the user sees it, for texts that point to the picker.
    std::string pickerShortcut() const;

    Services m_services;
    HistoryStore& m_store;
    PasteActions m_actions;

    HistoryWindowView* m_view = nullptr; // while open
    CurrentTask m_opening;               // each opening its own, so late work can tell its own
    std::shared_ptr<RunningApplication> m_targetApp;
    std::string m_search;
    std::vector<ClipboardItem> m_items;
    bool m_hasMore = false; // search results beyond m_items
    std::size_t m_totalCount = 0;
    std::optional<UUID> m_highlightedID;
    bool m_confirmClear = false;
    ConversionCache<UUID> m_conversions{m_services.conversionRunner};
    std::unique_ptr<RepeatingTimer> m_storeWatch; // while open
    Lifetime m_lifetime;
};

} // namespace brimla
