/*
 * Keeps the history window's list in step with the store and turns keys and chip clicks into
 * actions on the highlighted item. open() binds a view, starts a new opening number and a timer
 * that polls the store for changes made elsewhere; reload() counts the history, then relist()
 * fetches pages into m_items for the current search. Highlighting an item starts its background
 * conversion, whose landing refreshes the chips. Actions copy what they need out of m_items before
 * closeMenu() clears it, then hand off to PasteActions. Late callbacks check the lifetime guard
 * and the opening number, so results for a closed or reopened window are dropped.
 */
#include "historywindow/MenuBarView.h"

#include "ai/TranslationConfig.h"
#include "base/Log.h"
#include "base/TaskRunner.h"
#include "base/Text.h"
#include "history/HistoryStore.h"
#include "historywindow/HistoryWindowView.h"
#include "overlay/HUD.h"
#include "paste/FrontAppPaster.h"
#include "platform/KeyEvents.h"
#include "shortcuts/ShortcutStore.h"
#include "shortcuts/StoredShortcut.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>

namespace brimla {
namespace {

const Logger& historyWindowLog()
{
    static const Logger logger("HistoryWindow");
    return logger;
}

bool isImage(const ClipboardItem& item)
{
    return item.contentType == ClipboardContentType::image;
}

// A local paste says nothing when it works (the pasted text shows it), and a rich one that cannot
// be built says only that there is nothing to format.
PasteActions::Wording historyWindowWording()
{
    PasteActions::Wording wording;
    wording.pasteDelay = FrontAppPaster::windowDelay;
    wording.announcesLocalPaste = false;
    wording.richFailureMessage = "Nothing to format";
    return wording;
}

bool offers(const std::optional<Conversion>& conversion, std::initializer_list<Conversion::Kind> kinds)
{
    // False while no conversion has landed; otherwise true only when its kind is one of `kinds`,
    // e.g. richText against {richText, table} is true, plainText is false.
    return conversion && std::find(kinds.begin(), kinds.end(), conversion->kind) != kinds.end();
}

} // namespace

MenuBarView::MenuBarView(Services services, ClipboardMonitor* monitor, HistoryStore& store)
    : m_services(services), m_store(store),
      m_actions({services.pasteboard, services.clock, services.hud, services.paster, services.settings,
                 services.keychain, services.aiClient, services.aiRunner},
                monitor, historyWindowWording())
{
    // m_store is a reference, so the store must outlive this object and the actions that hold its
    // address.
    m_actions.setStore(&m_store);
}

MenuBarView::~MenuBarView()
{
    // Closes a still-open view and stops the store timer, whose callback captures `this`, before
    // the object goes.
    closeMenu(false);
}

MenuBarView::KeyAction MenuBarView::resolveKey(int keyCode, Modifiers modifiers)
{
    // Return, Delete, Escape and the arrows act without Command; Delete only with Option, so a
    // plain Delete still edits the search text.
    switch (keyCode) {
    case key_code::returnKey:
        return modifiers.shift ? KeyAction::pastePlain : KeyAction::paste;
    case key_code::deleteKey:
        return modifiers.option ? KeyAction::deleteItem : KeyAction::unused;
    case key_code::escape:
        return KeyAction::escape;
    case key_code::downArrow:
        return KeyAction::moveDown;
    case key_code::upArrow:
        return KeyAction::moveUp;
    default:
        break;
    }
    // Without Command these letters are typing, for the search field.
    if (!modifiers.command)
        return KeyAction::unused;
    switch (keyCode) {
    case key_code::r:
        return KeyAction::pasteRich;
    case key_code::t:
        return KeyAction::pastePlain;
    case key_code::l:
        // Command-Shift-L picks the secondary language; Option switches J and M from local
        // conversion to the AI actions.
        return modifiers.shift ? KeyAction::translateSecondary : KeyAction::translatePrimary;
    case key_code::j:
        return modifiers.option ? KeyAction::aiJSON : KeyAction::pasteJSON;
    case key_code::m:
        return modifiers.option ? KeyAction::aiMarkdown : KeyAction::pasteMarkdown;
    default:
        return KeyAction::unused;
    }
}

void MenuBarView::open(HistoryWindowView& view, std::shared_ptr<RunningApplication> targetApp)
{
    // Opening on another view first closes the current one, so no list, timer or target app
    // carries over.
    if (m_view)
        closeMenu(false);
    // A new opening number; callbacks captured with an earlier number then fail isOpening() and do
    // nothing.
    m_opening.start();
    // Changes made elsewhere before this opening are in what it reads now.
    (void)m_store.changedElsewhere();
    // Polls every storeWatchInterval seconds on the main queue; closeMenu() destroys the timer,
    // which stops the polls.
    m_storeWatch = std::make_unique<RepeatingTimer>(m_services.queue, storeWatchInterval,
                                                    [this] { followChangesElsewhere(); });
    m_view = &view;
    m_targetApp = std::move(targetApp);
    m_search.clear();
    m_confirmClear = false;
    view.setChrome(chrome());
    view.setSearchText(m_search);
    view.setClearConfirmationShown(false);
    // The list is read before highlighting so the front item is there to highlight, which also
    // starts its conversion.
    reload();
    setHighlighted(m_items.empty() ? std::nullopt : std::optional<UUID>(m_items.front().id));
}

void MenuBarView::reload()
{
    if (!m_view)
        return;
    const StoreResult<std::size_t> total = m_store.count();
    // A failed count shows as zero; relist() still raises the footer count to at least the number
    // listed.
    m_totalCount = total ? total.value() : 0;
    relist();
}

void MenuBarView::followChangesElsewhere()
{
    const StoreResult<bool> changed = m_store.changedElsewhere();
    if (changed && changed.value())
        reload();
}

void MenuBarView::relist()
{
    // As many as were listed, so that a change does not take the rows the user scrolled to.
    const std::size_t listedBefore = m_items.size();
    m_items.clear();
    m_hasMore = false;
    // With 300 search results loaded, relist fetches max(300, 100) = 300 so the scrolled-to rows
    // stay; a fresh list fetches one page.
    fetchPage(std::max(listedBefore, pageSize));
    m_view->showItems(m_items, std::max(m_totalCount, m_items.size()));
    // The highlight is dropped when its item left the list, e.g. after another process removed it.
    if (m_highlightedID && !listed(*m_highlightedID))
        setHighlighted(std::nullopt);
}

void MenuBarView::loadMore()
{
    // m_hasMore is only ever set for searches, so an unsearched list never loads more.
    if (!m_view || !m_hasMore)
        return;
    const std::size_t before = m_items.size();
    fetchPage(pageSize);
    // Only the newly fetched tail is passed on, as the earlier rows are already shown.
    m_view->appendItems(
        std::vector<ClipboardItem>(m_items.begin() + static_cast<std::ptrdiff_t>(before), m_items.end()));
}

void MenuBarView::fetchPage(std::size_t count)
{
    FetchDescriptor descriptor;
    descriptor.newestFirst = true;
    descriptor.offset = m_items.size();
    if (m_search.empty()) {
        // Without a search the list stops at unsearchedLimit: offset 40 with count 100 gives limit
        // 60; offset 100 fetches nothing.
        if (descriptor.offset >= unsearchedLimit)
            return;
        descriptor.limit = std::min(count, unsearchedLimit - descriptor.offset);
    } else {
        descriptor.limit = count;
        descriptor.matchingSearch = m_search;
    }
    StoreResult<std::vector<ClipboardItem>> fetched = m_store.fetch(descriptor);
    if (!fetched) {
        historyWindowLog().error("%s", fetched.error().description.c_str());
        m_hasMore = false;
        return;
    }
    std::vector<ClipboardItem> page = std::move(fetched).value();
    // A full page means there may be more; when exactly that many remained, the next loadMore()
    // gets an empty page and m_hasMore turns false.
    m_hasMore = !m_search.empty() && page.size() == *descriptor.limit;
    m_items.insert(m_items.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
}

void MenuBarView::setSearch(std::string search)
{
    // Repeating the same search, or searching with the window closed, does nothing.
    if (!m_view || search == m_search)
        return;
    const auto startedAt = std::chrono::steady_clock::now();
    m_search = std::move(search);
    m_view->setSearchText(m_search);
    m_items.clear(); // a new search starts at its first page
    relist();        // the history itself is as it was: its count stands
    // What a keystroke in the search field costs, store and list together (bench/history-measure.sh).
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - startedAt;
    historyWindowLog().debug("Search of %zu bytes listed %zu items in %.2f ms", m_search.size(),
                             m_items.size(), elapsed.count());
    // A new search highlights its first result, or nothing when it finds none.
    setHighlighted(m_items.empty() ? std::nullopt : std::optional<UUID>(m_items.front().id));
}

void MenuBarView::highlight(const UUID& id)
{
    // Ids outside the visible list are ignored.
    if (listed(id))
        setHighlighted(id);
}

bool MenuBarView::handleKey(int keyCode, Modifiers modifiers)
{
    if (!m_view)
        return false;
    const KeyAction action = resolveKey(keyCode, modifiers);
    switch (action) {
    case KeyAction::unused:
        return false;
    case KeyAction::escape:
        // The first Escape clears a search; only Escape on an empty search closes the window and
        // gives focus back.
        if (m_search.empty())
            closeMenu(true);
        else
            setSearch({});
        return true;
    case KeyAction::moveDown:
        moveHighlight(+1);
        return true;
    case KeyAction::moveUp:
        moveHighlight(-1);
        return true;
    default:
        break;
    }
    if (!m_highlightedID)
        return true; // an action key with nothing to act on is still the window's
    const UUID id = *m_highlightedID;
    switch (action) {
    case KeyAction::deleteItem:
        deleteItem(id);
        break;
    case KeyAction::paste:
        perform(PickerChip::paste, id);
        break;
    case KeyAction::pastePlain:
        perform(PickerChip::plain, id);
        break;
    case KeyAction::pasteRich:
        perform(PickerChip::rich, id);
        break;
    case KeyAction::translatePrimary:
        perform(PickerChip::translatePrimary, id);
        break;
    case KeyAction::translateSecondary:
        perform(PickerChip::translateSecondary, id);
        break;
    case KeyAction::pasteMarkdown:
        perform(PickerChip::markdown, id);
        break;
    case KeyAction::pasteJSON:
        perform(PickerChip::json, id);
        break;
    case KeyAction::aiMarkdown:
        perform(PickerChip::aiMarkdown, id);
        break;
    case KeyAction::aiJSON:
        perform(PickerChip::aiJSON, id);
        break;
    default:
        break;
    }
    return true;
}

void MenuBarView::chipClicked(PickerChip chip)
{
    // With nothing highlighted a chip click does nothing.
    if (m_highlightedID)
        perform(chip, *m_highlightedID);
}

void MenuBarView::perform(PickerChip chip, const UUID& id)
{
    using Format = ConvertFlow::Format;
    switch (chip) {
    case PickerChip::paste:
        return paste(id);
    case PickerChip::plain:
        return pastePlain(id);
    case PickerChip::rich:
        return pasteRich(id);
    case PickerChip::markdown:
        return pasteConverted(id, Format::markdown);
    case PickerChip::json:
        return pasteConverted(id, Format::json);
    case PickerChip::translatePrimary:
        return translate(id, false);
    case PickerChip::translateSecondary:
        return translate(id, true);
    case PickerChip::aiMarkdown:
        return aiConvert(id, Format::markdown);
    case PickerChip::aiJSON:
        return aiConvert(id, Format::json);
    }
}

void MenuBarView::moveHighlight(int delta)
{
    if (!m_view || m_items.empty())
        return;
    const auto count = static_cast<long>(m_items.size());
    // Without a highlight found in the list, the index starts just outside it: down lands on item
    // 0, up on the last, e.g. 5 items, up: 5 - 1 = 4.
    long index = delta > 0 ? -1 : count;
    if (m_highlightedID) {
        const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const ClipboardItem& item) {
            return item.id == *m_highlightedID;
        });
        if (found != m_items.end())
            index = found - m_items.begin();
    }
    // Stepping past the last loaded row loads the next page and tries again; each retry either
    // sees more rows or finds m_hasMore false.
    if (index + delta >= count && m_hasMore) {
        loadMore(); // the list goes on below what is loaded
        return moveHighlight(delta);
    }
    const long last = static_cast<long>(m_items.size()) - 1;
    // Clamped at both ends: up from the first row stays on it, as does down from the last with
    // nothing more to load.
    index = std::clamp(index + delta, 0L, last);
    setHighlighted(m_items[static_cast<std::size_t>(index)].id);
}

void MenuBarView::copy(const UUID& id)
{
    const ClipboardItem* found = listed(id);
    if (!found)
        return;
    // Copied out of m_items because reload() clears and refills the vector that `found` points
    // into.
    ClipboardItem item = *found;
    m_actions.copy(item);
    reload();
}

void MenuBarView::paste(const UUID& id)
{
    const ClipboardItem* found = listed(id);
    if (!found)
        return;
    // The item and target app are copied first: closeMenu() clears m_items and m_targetApp.
    ClipboardItem item = *found;
    auto app = m_targetApp;
    closeMenu(true);
    m_actions.paste(std::move(item), std::move(app));
}

void MenuBarView::pastePlain(const UUID& id)
{
    const ClipboardItem* found = listed(id);
    // Plain paste needs a non-image item with text.
    if (!found || isImage(*found) || !found->textContent)
        return;
    ClipboardItem item = *found;
    auto app = m_targetApp;
    closeMenu(true);
    m_actions.plainPaste(std::move(item), std::move(app));
}

void MenuBarView::pasteRich(const UUID& id)
{
    const ClipboardItem* found = listed(id);
    if (!found || isImage(*found))
        return;
    // The conversion highlighting started is reused; otherwise one starts now and the paste waits
    // for it.
    Task task = startConversion(*found);
    task->whenFinished(
        [this, guard = m_lifetime.guard(), opening = m_opening.current()](const Conversion& conversion) {
            // The window stays open when richPaste reports no paste, so the user can pick another
            // action.
            if (guard.expired() || !isOpening(opening))
                return; // the window closed meanwhile: the user went elsewhere
            auto app = m_targetApp;
            if (m_actions.richPaste(conversion, app))
                closeMenu(true);
        });
}

void MenuBarView::pasteConverted(const UUID& id, ConvertFlow::Format format)
{
    const ClipboardItem* found = listed(id);
    if (!found || isImage(*found))
        return;
    Task task = startConversion(*found);
    task->whenFinished([this, guard = m_lifetime.guard(), opening = m_opening.current(),
                        format](const Conversion& conversion) {
        if (guard.expired() || !isOpening(opening))
            return;
        const std::string shortcut = pickerShortcut();
        // The messages name the picker's shortcut as it stands when the conversion lands.
        m_actions.setImageMessage("Image \u2014 use \u2325M or \u2325J in the picker (" + shortcut + ")");
        m_actions.setNoTableMessage("No table found \u2014 \u2325J in the picker (" + shortcut + ") uses AI");
        auto app = m_targetApp;
        if (m_actions.convertPaste(conversion, format, app))
            closeMenu(true);
    });
}

void MenuBarView::aiConvert(const UUID& id, ConvertFlow::Format format)
{
    const ClipboardItem* found = listed(id);
    if (!found)
        return;
    std::optional<ClipboardSnapshot> snapshot = ClipboardSnapshot::fromItem(*found);
    // The window is not closed here; the handoff closes it once a key is found, and drops the
    // request if the opening ended.
    m_actions.aiConvertPaste(std::move(snapshot), format, m_targetApp, closingOnceKeyFound());
}

void MenuBarView::translate(const UUID& id, bool secondary)
{
    const ClipboardItem* found = listed(id);
    if (!found)
        return;
    if (isImage(*found)) {
        // Images get an error in the HUD; text that is empty after trimming is ignored without a
        // message.
        m_services.hud.show(PasteActions::notTextMessage, HUDStyle::error());
        return;
    }
    if (!found->textContent || text::trimSpacesAndNewlines(*found->textContent).empty())
        return;
    m_actions.translatePaste(*found->textContent, m_targetApp, secondary, closingOnceKeyFound());
}

PasteActions::Handoff MenuBarView::closingOnceKeyFound()
{
    // A missing key is told while the window is still up; with a key the window goes before the
    // request is sent. Once the window has closed or opened again, the action is no longer wanted.
    return {[this, opening = m_opening.current()] { return isOpening(opening); },
            [this] { closeMenu(false); }};
}

bool MenuBarView::isOpening(CurrentTask::ID opening) const
{
    // Closing and reopening gives a new number, so work from the earlier opening sees false even
    // while a window is open.
    return m_view && m_opening.isCurrent(opening);
}

void MenuBarView::deleteItem(const UUID& id)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const ClipboardItem& item) { return item.id == id; });
    if (found == m_items.end())
        return;
    // The position is taken before reload() changes the list, to pick the neighbour afterwards.
    const auto index = static_cast<std::size_t>(found - m_items.begin());
    const bool wasHighlighted = m_highlightedID == id;
    m_store.remove(id);
    // A failed save is only logged; the list is read again either way and shows what the store now
    // holds.
    if (StoreResult<void> saved = m_store.save(); !saved)
        historyWindowLog().error("%s", saved.error().description.c_str());
    // The deleted item's cached conversion is dropped with it.
    m_conversions.erase(id);
    reload();
    if (wasHighlighted) {
        // The item that took its place, or the one above when it was the last.
        if (m_items.empty())
            setHighlighted(std::nullopt);
        else
            setHighlighted(m_items[std::min(index, m_items.size() - 1)].id);
    }
}

void MenuBarView::askToClear()
{
    if (!m_view)
        return;
    m_confirmClear = true;
    m_view->setClearConfirmationShown(true);
}

void MenuBarView::cancelClear()
{
    if (!m_view)
        return;
    m_confirmClear = false;
    m_view->setClearConfirmationShown(false);
}

void MenuBarView::confirmClear()
{
    // Only clears after askToClear() set m_confirmClear, so a stray call cannot empty the history.
    if (!m_view || !m_confirmClear)
        return;
    cancelClear();
    // Reads with a default descriptor and removes each item returned, then saves once; a failed
    // read removes nothing.
    StoreResult<std::vector<ClipboardItem>> all = m_store.fetch(FetchDescriptor{});
    if (!all) {
        historyWindowLog().error("%s", all.error().description.c_str());
        return;
    }
    for (const ClipboardItem& item : all.value())
        m_store.remove(item.id);
    if (StoreResult<void> saved = m_store.save(); !saved)
        historyWindowLog().error("%s", saved.error().description.c_str());
    m_conversions.clear();
    reload();
    setHighlighted(std::nullopt);
}

void MenuBarView::closeMenu(bool hideApplication)
{
    if (!m_view)
        return;
    HistoryWindowView* view = m_view;
    // m_view is cleared first, so anything called during the close sees the window closed and does
    // not touch the view.
    m_view = nullptr;
    m_storeWatch.reset();
    m_items.clear();
    m_hasMore = false;
    m_highlightedID.reset();
    m_confirmClear = false;
    // Running conversions finish into the tasks that actions hold; nothing lands here any more.
    m_conversions.clear();
    m_targetApp.reset();
    view->close(hideApplication);
}

std::optional<Conversion> MenuBarView::conversion(const UUID& id) const
{
    const Task task = m_conversions.find(id);
    // Nothing for an item with no task or one still running.
    if (!task || !task->isFinished())
        return std::nullopt;
    return task->result();
}

const ClipboardItem* MenuBarView::listed(const UUID& id) const
{
    // Linear search; the pointer stays valid only until m_items changes.
    for (const ClipboardItem& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

void MenuBarView::setHighlighted(std::optional<UUID> id)
{
    // The highlight is stored even with the window closed, but the view is told only while open.
    m_highlightedID = id;
    if (!m_view)
        return;
    m_view->setHighlighted(m_highlightedID);
    if (m_highlightedID)
        if (const ClipboardItem* item = listed(*m_highlightedID))
            startConversion(*item);
    refreshChips();
}

MenuBarView::Task MenuBarView::startConversion(const ClipboardItem& item)
{
    // One task per item id per opening; each task's completion refreshes the chips for whatever is
    // highlighted then.
    if (Task running = m_conversions.find(item.id))
        return running;
    return m_conversions.start(item.id, ClipboardSnapshot::fromItem(item),
                               [this](const Task&) { refreshChips(); });
}

void MenuBarView::refreshChips()
{
    if (!m_view)
        return;
    const ClipboardItem* item = m_highlightedID ? listed(*m_highlightedID) : nullptr;
    const bool hasText = item && !isImage(*item) && item->textContent &&
                         !text::trimSpacesAndNewlines(*item->textContent).empty();
    const std::optional<Conversion> landed = item ? conversion(item->id) : std::nullopt;
    m_view->setChipEnabled(PickerChip::paste, item != nullptr);
    m_view->setChipEnabled(PickerChip::plain, hasText);
    using Kind = Conversion::Kind;
    // Rich, Markdown and JSON stay disabled until a conversion has landed; JSON also needs text
    // and a JSON result.
    m_view->setChipEnabled(PickerChip::rich, offers(landed, {Kind::plainText, Kind::richText, Kind::table}));
    m_view->setChipEnabled(PickerChip::markdown, offers(landed, {Kind::richText, Kind::table}));
    m_view->setChipEnabled(PickerChip::json, hasText && landed && landed->json);
    m_view->setChipEnabled(PickerChip::translatePrimary, hasText);
    m_view->setChipEnabled(PickerChip::translateSecondary, hasText);
    // The AI chips are on for any listed item, images included.
    m_view->setChipEnabled(PickerChip::aiMarkdown, item != nullptr);
    m_view->setChipEnabled(PickerChip::aiJSON, item != nullptr);
}

MenuBarView::Languages MenuBarView::languages() const
{
    return {TranslationConfig::targetLanguage(m_services.settings),
            TranslationConfig::secondaryLanguage(m_services.settings)};
}

HistoryWindowChrome MenuBarView::chrome() const
{
    const std::string ocrShortcut =
        displayString(ShortcutStore::load(m_services.settings, setting::ocrShortcut), m_services.layout);
    HistoryWindowChrome chrome;
    chrome.shortcutsLine = pickerShortcut() + " quick picker \u00b7 " + ocrShortcut + " capture text (OCR)";
    chrome.captureHelp = "Capture text from screen (" + ocrShortcut + ")";
    chrome.formatChips = {
        {PickerChip::plain, "\u2318T", "Plain", false},
        {PickerChip::rich, "\u2318R", "Rich", false},
        {PickerChip::markdown, "\u2318M", "Markdown", false},
        {PickerChip::json, "\u2318J", "JSON", false},
    };
    // The translate chip's label shows the target language read from settings when the window
    // opens.
    chrome.aiChips = {
        {PickerChip::translatePrimary, "\u2318L",
         "\u2192 " + TranslationConfig::targetLanguage(m_services.settings), true},
        {PickerChip::aiMarkdown, "\u2325\u2318M", "AI Markdown", true},
        {PickerChip::aiJSON, "\u2325\u2318J", "AI JSON", true},
    };
    return chrome;
}

std::string MenuBarView::pickerShortcut() const
{
    return displayString(ShortcutStore::load(m_services.settings, setting::pickerShortcut),
                         m_services.layout);
}

} // namespace brimla
