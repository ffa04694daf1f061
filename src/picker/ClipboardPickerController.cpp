/*
 * Runs one showing of the picker at a time. show snapshots the live clipboard, chooses the first
 * item or the clipboard as the starting target, presents the content and starts that target's
 * conversion. Keys, hovers and clicks from the view become a PickerSelection, which handle turns
 * into a PasteActions call right after dismissing. Conversions are cached per target; when one
 * lands it is logged and kept in m_landed, and refreshTarget updates the chips and detail if its
 * target is highlighted. dismiss clears all per-showing state, and the destructor dismisses too.
 */
#include "picker/ClipboardPickerController.h"

#include "ai/TranslationConfig.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/TaskRunner.h"
#include "base/Text.h"
#include "convert/ConvertFlow.h"
#include "overlay/HUD.h"
#include "paste/FrontAppPaster.h"
#include "picker/PickerLayout.h"
#include "platform/KeyEvents.h"

#include <chrono>

namespace brimla {
namespace {

// A function-local static, created on first use and shared by every log call in this file.
const Logger& pickerLog()
{
    static const Logger logger("Picker");
    return logger;
}

// Wording for the picker's PasteActions: the shorter picker delay before pasting, and messages
// that name the ⌥M and ⌥J shortcuts.
PasteActions::Wording pickerWording()
{
    PasteActions::Wording wording;
    wording.pasteDelay = FrontAppPaster::pickerDelay;
    wording.imageMessage = "Image \u2014 \u2325M transcribes it, \u2325J extracts a table";
    wording.noTableMessage = "No table found \u2014 \u2325J structures it with AI";
    return wording;
}

} // namespace

// The actions get a subset of the services; the conversion runner stays here for the conversion
// cache.
ClipboardPickerController::ClipboardPickerController(Services services, ClipboardMonitor* monitor)
    : m_services(services),
      m_actions({services.pasteboard, services.clock, services.hud, services.paster, services.settings,
                 services.keychain, services.aiClient, services.aiRunner},
                monitor, pickerWording())
{
}

// Closes a view still shown, which show gave this controller as its event receiver.
ClipboardPickerController::~ClipboardPickerController()
{
    dismiss();
}

// Linear search of key_code::digits, whose index 0 holds the key for 1; a code not in the table
// yields nullopt.
std::optional<int> ClipboardPickerController::digitForKeyCode(int keyCode)
{
    for (int digit = 1; digit <= 9; ++digit) {
        if (key_code::digits[digit - 1] == keyCode)
            return digit;
    }
    return std::nullopt;
}

// Images match on presence alone: any image on the clipboard matches an image item, with no byte
// comparison. Text items match only when both texts exist and are equal.
bool ClipboardPickerController::matches(const ClipboardSnapshot& snapshot, const ClipboardItem& item)
{
    if (item.contentType == ClipboardContentType::image)
        return snapshot.imageData.has_value();
    return snapshot.text && item.textContent && *snapshot.text == *item.textContent;
}

PickerContent ClipboardPickerController::makeContent(const std::vector<ClipboardItem>& items,
                                                     const UserSettings& settings)
{
    PickerContent content;
    // The height follows the row count, which show has already cut to picker_layout::maxItems.
    content.height = picker_layout::panelHeight(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ClipboardItem& item = items[i];
        PickerRowContent row;
        // Badges are 1-based to match the digit keys, so the third row shows 3.
        row.badge = std::to_string(i + 1);
        row.title = item.displayTitle();
        row.isImage = item.contentType == ClipboardContentType::image;
        // The mere presence of RTF or HTML tags the row, whatever its size.
        if (item.rtfData || item.htmlData)
            row.tag = "rich";
        if (row.isImage && item.imageData) {
            row.thumbnailKey = item.id.toString();
            // The data is captured by value, so the callback never reaches back into the items
            // vector.
            row.imageBytes = [bytes = item.imageData] { return bytes.value(); };
        }
        content.rows.push_back(std::move(row));
    }
    content.formatChips = {
        {PickerChip::paste, "\u23CE", "Paste", false}, {PickerChip::plain, "T", "Plain", false},
        {PickerChip::rich, "R", "Rich", false},        {PickerChip::markdown, "M", "Markdown", false},
        {PickerChip::json, "J", "JSON", false},
    };
    // The translation chips are labelled with short codes of the configured target and secondary
    // languages, read from settings at each showing.
    const std::string primary = TranslationConfig::shortCode(TranslationConfig::targetLanguage(settings));
    const std::string secondary =
        TranslationConfig::shortCode(TranslationConfig::secondaryLanguage(settings));
    content.aiChips = {
        {PickerChip::translatePrimary, "\u2325\u23CE", "\u2192 " + primary, true},
        {PickerChip::translateSecondary, "\u2325\u21E7\u23CE", "\u2192 " + secondary, true},
        {PickerChip::aiMarkdown, "\u2325M", "AI Markdown", true},
        {PickerChip::aiJSON, "\u2325J", "AI JSON", true},
    };
    return content;
}

void ClipboardPickerController::show(PickerView& view, std::vector<ClipboardItem> items,
                                     std::shared_ptr<RunningApplication> targetApp)
{
    // A second show replaces the first: dismiss closes the old view and drops its conversions.
    if (m_view)
        dismiss();
    // Only the first maxItems items are kept, so row indices and digit keys stay within range.
    if (items.size() > picker_layout::maxItems)
        items.resize(picker_layout::maxItems);
    m_items = std::move(items);
    m_targetApp = std::move(targetApp);
    m_liveSnapshot = ConvertFlow::snapshot(m_services.pasteboard);
    // When the live clipboard matches the first item, that item is highlighted instead of the
    // clipboard entry, and move never steps up to the clipboard.
    m_liveIsFirstItem = !m_items.empty() && matches(*m_liveSnapshot, m_items.front());
    m_target = m_liveIsFirstItem ? PickerTarget::item(0) : PickerTarget::clipboard();

    const PickerContent content = makeContent(m_items, m_services.settings);
    const Point origin =
        picker_layout::panelOrigin(view.pointerLocation(), view.screens(), content.width, content.height);
    // The view is set before present and the first refresh, because refreshTarget does nothing
    // without a view.
    m_view = &view;
    view.present(content, origin, *this);
    // Starts the highlighted target's conversion at once, so it may have landed by the time a chip
    // is picked. refreshTarget then shows it as running.
    conversion(m_target);
    refreshTarget();
}

void ClipboardPickerController::dismiss()
{
    if (m_view) {
        // m_view is cleared before close, so any event the view sends while closing finds the
        // picker not shown and does nothing.
        PickerView* view = m_view;
        m_view = nullptr;
        view->close();
    }
    m_items.clear();
    m_targetApp.reset();
    // The tasks keep running and still reach the actions that hold them; what lands for this
    // showing is dropped, since the identity check no longer finds them here.
    m_conversions.clear();
    m_landed.clear();
    m_liveSnapshot.reset();
    m_liveIsFirstItem = false;
    // Back to the initial target, as if the picker had never been shown.
    m_target = PickerTarget::clipboard();
}

ClipboardPickerController::KeyOutcome ClipboardPickerController::resolveKey(int keyCode, bool optionDown,
                                                                            bool shiftDown,
                                                                            PickerTarget target,
                                                                            std::size_t itemCount)
{
    using Kind = KeyOutcome::Kind;
    using Format = ConvertFlow::Format;
    const auto select = [](PickerSelection selection) { return KeyOutcome{Kind::select, selection}; };
    switch (keyCode) {
    // Return pastes and Shift+Return pastes plain. Option+Return translates, with Shift choosing
    // the secondary language.
    case key_code::returnKey:
        if (optionDown)
            return select(PickerSelection::translate(target, shiftDown));
        return select(shiftDown ? PickerSelection::plain(target) : PickerSelection::paste(target));
    case key_code::t:
        return select(PickerSelection::plain(target));
    case key_code::r:
        return select(PickerSelection::rich(target));
    case key_code::m:
        // Option sets the ai flag. handle sends such selections to aiConvertPaste instead of the
        // local conversion task.
        return select(PickerSelection::convert(Format::markdown, optionDown, target));
    case key_code::j:
        return select(PickerSelection::convert(Format::json, optionDown, target));
    case key_code::escape:
        return {Kind::dismiss, {}};
    case key_code::downArrow:
        return {Kind::moveDown, {}};
    case key_code::upArrow:
        return {Kind::moveUp, {}};
    default:
        break;
    }
    // A digit beyond the listed items is unused: with three items, key 5 returns the default
    // KeyOutcome, and handleKey reports the key as not handled.
    const std::optional<int> digit = digitForKeyCode(keyCode);
    if (!digit || static_cast<std::size_t>(*digit) > itemCount)
        return {};
    // Digits act on their item directly, with the same Option and Shift meanings as Return,
    // without moving the highlight.
    const PickerTarget item = PickerTarget::item(static_cast<std::size_t>(*digit - 1));
    if (optionDown)
        return select(PickerSelection::translate(item, shiftDown));
    return select(shiftDown ? PickerSelection::plain(item) : PickerSelection::paste(item));
}

bool ClipboardPickerController::handleKey(int keyCode, bool optionDown, bool shiftDown)
{
    if (!m_view)
        return false;
    const KeyOutcome outcome = resolveKey(keyCode, optionDown, shiftDown, m_target, m_items.size());
    switch (outcome.kind) {
    case KeyOutcome::Kind::unused:
        return false;
    case KeyOutcome::Kind::select:
        handle(outcome.selection);
        break;
    case KeyOutcome::Kind::dismiss:
        dismiss();
        break;
    case KeyOutcome::Kind::moveDown:
        move(+1);
        break;
    case KeyOutcome::Kind::moveUp:
        move(-1);
        break;
    }
    // Every resolved key is consumed, even when the action it leads to then does nothing.
    return true;
}

void ClipboardPickerController::rowHovered(std::size_t index)
{
    const PickerTarget hovered = PickerTarget::item(index);
    if (!m_view || !isListed(hovered) || hovered == m_target)
        return;
    m_target = hovered; // hovering starts no conversion
    refreshTarget();
}

void ClipboardPickerController::rowClicked(std::size_t index)
{
    // A click pastes the row as it is; handle checks that the index is listed.
    handle(PickerSelection::paste(PickerTarget::item(index)));
}

void ClipboardPickerController::chipClicked(PickerChip chip)
{
    handle(action(chip));
}

void ClipboardPickerController::clickedElsewhere()
{
    dismiss();
}

PickerSelection ClipboardPickerController::action(PickerChip chip) const
{
    using Format = ConvertFlow::Format;
    switch (chip) {
    case PickerChip::paste:
        return PickerSelection::paste(m_target);
    case PickerChip::plain:
        return PickerSelection::plain(m_target);
    case PickerChip::rich:
        return PickerSelection::rich(m_target);
    case PickerChip::markdown:
        return PickerSelection::convert(Format::markdown, false, m_target);
    case PickerChip::json:
        return PickerSelection::convert(Format::json, false, m_target);
    case PickerChip::translatePrimary:
        return PickerSelection::translate(m_target, false);
    case PickerChip::translateSecondary:
        return PickerSelection::translate(m_target, true);
    case PickerChip::aiMarkdown:
        return PickerSelection::convert(Format::markdown, true, m_target);
    case PickerChip::aiJSON:
        return PickerSelection::convert(Format::json, true, m_target);
    }
    // Reached only for a value outside the enumerators, which falls back to a paste of the target.
    return PickerSelection::paste(m_target);
}

void ClipboardPickerController::move(int delta)
{
    if (!m_view)
        return;
    std::optional<PickerTarget> next;
    // From the clipboard entry, only a downward step leads anywhere: to the first item.
    if (m_target.isClipboard()) {
        if (delta >= 1 && !m_items.empty())
            next = PickerTarget::item(0);
    } else if (delta < 0) {
        // Up from the first item reaches the clipboard entry, unless that item already stands for
        // the live clipboard.
        if (m_target.index > 0)
            next = PickerTarget::item(m_target.index - 1);
        else if (!m_liveIsFirstItem)
            next = PickerTarget::clipboard();
    } else if (m_target.index + 1 < m_items.size()) {
        next = PickerTarget::item(m_target.index + 1);
    }
    // At either end the target stays and no conversion is started.
    if (!next)
        return;
    m_target = *next;
    // Unlike hovering, moving with the keys starts the new target's conversion.
    conversion(m_target);
    refreshTarget();
}

void ClipboardPickerController::handle(const PickerSelection& selection)
{
    if (!m_view)
        return;
    const PickerTarget& target = selection.target;
    using Action = PickerSelection::Action;
    switch (selection.action) {
    case Action::paste: {
        if (target.isClipboard()) {
            // The target app is copied out first because dismiss resets it.
            auto app = m_targetApp;
            dismiss();
            m_actions.pasteInto(app); // the clipboard already holds the content
            return;
        }
        if (!isListed(target))
            return;
        // The item is copied because dismiss clears m_items.
        ClipboardItem item = m_items[target.index];
        auto app = m_targetApp;
        dismiss();
        m_actions.paste(std::move(item), std::move(app));
        return;
    }
    case Action::plain: {
        auto app = m_targetApp;
        if (target.isClipboard()) {
            dismiss();
            m_actions.plainPaste(std::move(app));
            return;
        }
        if (!isListed(target))
            return;
        ClipboardItem item = m_items[target.index];
        dismiss();
        m_actions.plainPaste(std::move(item), std::move(app));
        return;
    }
    case Action::rich: {
        // Fetched before dismiss clears the cache; a task already running for this target is
        // reused.
        Task task = conversion(target);
        auto app = m_targetApp;
        dismiss();
        if (task) {
            // The lifetime guard expires only when the controller is destroyed, not on dismiss, so
            // the rich paste still happens after the picker has closed.
            task->whenFinished([this, guard = m_lifetime.guard(), app](const Conversion& conversion) {
                if (!guard.expired())
                    m_actions.richPaste(conversion, app);
            });
        }
        return;
    }
    case Action::translate: {
        std::optional<std::string> found = text(target);
        // Translation needs non-blank text; otherwise the picker stays open and shows an error.
        if (!found) {
            m_services.hud.show(PasteActions::notTextMessage, HUDStyle::error());
            return;
        }
        auto app = m_targetApp;
        dismiss();
        m_actions.translatePaste(std::move(*found), std::move(app), selection.secondary);
        return;
    }
    case Action::convert: {
        // Both are gathered before dismiss: the AI path uses the snapshot, and the local path
        // waits for the conversion.
        std::optional<ClipboardSnapshot> snap = snapshot(target);
        Task task = conversion(target);
        auto app = m_targetApp;
        dismiss();
        if (selection.ai) {
            m_actions.aiConvertPaste(std::move(snap), selection.format, std::move(app));
        } else if (task) {
            task->whenFinished([this, guard = m_lifetime.guard(), app,
                                format = selection.format](const Conversion& conversion) {
                if (!guard.expired())
                    m_actions.convertPaste(conversion, format, app);
            });
        }
        return;
    }
    }
}

ClipboardPickerController::Task ClipboardPickerController::conversion(const PickerTarget& target)
{
    // A task the cache already holds for this target is returned, so moving over a target again
    // does not start a second conversion.
    if (Task running = m_conversions.find(target))
        return running;
    std::optional<ClipboardSnapshot> snap = snapshot(target);
    // Targets with no snapshot (an unlisted index, or no live clipboard) get no task, and callers
    // check for nullptr.
    if (!snap)
        return nullptr;
    // The start time feeds the elapsed time logged when the conversion lands.
    const SystemTime started = m_services.clock.now();
    return m_conversions.start(target, std::move(*snap), [this, target, started](const Task& task) {
        landedConversion(target, task, started);
    });
}

void ClipboardPickerController::landedConversion(const PickerTarget& target, const Task& task,
                                                 SystemTime started)
{
    // Elapsed clock time in whole milliseconds: started at 1.000 s and landed at 1.2375 s gives
    // 237.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_services.clock.now() - started).count();
    const Conversion& conversion = *task->result();
    pickerLog().info("Conversion for %s: %s in %ld ms", target.description().c_str(),
                     std::string(caseName(conversion.kind)).c_str(), static_cast<long>(elapsed));
    // Kept by target, so moving back to it later shows the result without converting again.
    m_landed[target] = conversion;
    // Only the highlighted target needs redrawing; other targets read m_landed once they are
    // highlighted.
    if (target == m_target)
        refreshTarget();
}

std::optional<Conversion> ClipboardPickerController::landed(const PickerTarget& target) const
{
    auto found = m_landed.find(target);
    if (found == m_landed.end())
        return std::nullopt;
    return found->second;
}

void ClipboardPickerController::refreshTarget()
{
    if (!m_view)
        return;
    // The clipboard entry has no row, so nothing is highlighted for it.
    m_view->setHighlightedRow(m_target.isClipboard() ? std::nullopt
                                                     : std::optional<std::size_t>(m_target.index));

    const std::optional<Conversion> conversion = landed(m_target);
    // Running means started in this showing but not landed yet; a landed result takes precedence.
    const bool running = !conversion && m_conversions.contains(m_target);
    const bool hasText = text(m_target).has_value();
    const bool isImage = targetIsImage();
    using Kind = Conversion::Kind;
    const auto kindIs = [&](std::initializer_list<Kind> kinds) {
        if (!conversion)
            return false;
        for (Kind kind : kinds)
            if (conversion->kind == kind)
                return true;
        return false;
    };
    m_view->setChipEnabled(PickerChip::paste, targetExists());
    m_view->setChipEnabled(PickerChip::plain, hasText);
    // While a conversion is running, the format chips stay enabled so the choice can wait for it.
    // Once it lands, they follow its kind, and JSON needs a detected table.
    m_view->setChipEnabled(PickerChip::rich,
                           hasText && (running || kindIs({Kind::plainText, Kind::richText, Kind::table})));
    m_view->setChipEnabled(PickerChip::markdown,
                           hasText && (running || kindIs({Kind::richText, Kind::table})));
    m_view->setChipEnabled(PickerChip::json, hasText && (running || (conversion && conversion->table)));
    m_view->setChipEnabled(PickerChip::translatePrimary, hasText);
    m_view->setChipEnabled(PickerChip::translateSecondary, hasText);
    // AI conversions also take images, so these two chips need no text.
    m_view->setChipEnabled(PickerChip::aiMarkdown, hasText || isImage);
    m_view->setChipEnabled(PickerChip::aiJSON, hasText || isImage);

    // The detail starts with a 1-based position: index 2 reads Item 3.
    const std::string where =
        m_target.isClipboard() ? "Clipboard" : "Item " + std::to_string(m_target.index + 1);
    m_view->setDetail(where + " \u00B7 " + ConvertFlow::targetDetail(conversion, running));
}

bool ClipboardPickerController::isListed(const PickerTarget& target) const
{
    // The clipboard entry is never listed, and neither is an index past the end.
    return !target.isClipboard() && target.index < m_items.size();
}

std::optional<ClipboardSnapshot> ClipboardPickerController::snapshot(const PickerTarget& target) const
{
    // The clipboard target uses the snapshot taken at show, not the clipboard as it is now.
    if (target.isClipboard())
        return m_liveSnapshot;
    if (!isListed(target))
        return std::nullopt;
    return ClipboardSnapshot::fromItem(m_items[target.index]);
}

std::optional<std::string> ClipboardPickerController::text(const PickerTarget& target) const
{
    std::optional<std::string> found;
    if (target.isClipboard()) {
        if (m_liveSnapshot)
            found = m_liveSnapshot->text;
    } else if (isListed(target) && m_items[target.index].contentType != ClipboardContentType::image) {
        found = m_items[target.index].textContent;
    }
    // Whitespace-only text counts as no text, which disables the text chips.
    if (found && text::trimSpacesAndNewlines(*found).empty())
        return std::nullopt;
    return found;
}

bool ClipboardPickerController::targetIsImage() const
{
    // The clipboard counts as an image only when it has image data and no usable text.
    if (m_target.isClipboard())
        return m_liveSnapshot && m_liveSnapshot->imageData && !text(m_target);
    return isListed(m_target) && m_items[m_target.index].contentType == ClipboardContentType::image;
}

bool ClipboardPickerController::targetExists() const
{
    // The clipboard entry exists when it has usable text or image data; any listed item exists.
    if (m_target.isClipboard())
        return text(m_target) || (m_liveSnapshot && m_liveSnapshot->imageData);
    return isListed(m_target);
}

} // namespace brimla
