#pragma once

#include "ai/AIConfig.h"
#include "base/Lifetime.h"
#include "history/ClipboardItem.h"
#include "history/ClipboardSnapshot.h"
#include "picker/ConversionTask.h"
#include "picker/PasteActions.h"
#include "picker/PickerTypes.h"
#include "picker/PickerView.h"

#include <cstddef>
#include <functional>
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
class Keychain;
class MainQueue;
class Pasteboard;
class RunningApplication;
class TaskRunner;
class UserSettings;

// The quick picker: lists the newest history items and the live clipboard, enables the chips from
// the highlighted entry's conversion, and carries out the chosen action, which ends by pasting into
// the application that was in front. Main thread only; conversions and AI calls run on the task
// runners and come back through the main queue.
class ClipboardPickerController final : public PickerEvents {
public:
    // What a key press asks for.
    struct KeyOutcome {
        enum class Kind { unused, select, dismiss, moveDown, moveUp };
        Kind kind = Kind::unused;
        PickerSelection selection; // for select
        friend bool operator==(const KeyOutcome&, const KeyOutcome&) = default;
    };
    // The key map: a key with its Option and Shift flags, on `target` with `itemCount` items listed.
    static KeyOutcome resolveKey(int keyCode, bool optionDown, bool shiftDown, PickerTarget target,
                                 std::size_t itemCount);

    struct Services {
        Pasteboard& pasteboard;
        MainQueue& queue;
        const Clock& clock;
        HUD& hud;
        FrontAppPaster& paster;
        const UserSettings& settings;
        Keychain& keychain;
        AIClient& aiClient;
        TaskRunner& conversionRunner; // Converter::convert
        TaskRunner& aiRunner;         // key reads (which may block) and AI requests
    };

    // `monitor` may be null; its suppressNextChange is set before an item is put back.
    ClipboardPickerController(Services services, ClipboardMonitor* monitor);
    ~ClipboardPickerController() override;
    ClipboardPickerController(const ClipboardPickerController&) = delete;
    ClipboardPickerController& operator=(const ClipboardPickerController&) = delete;

    // Where pasted items get their renewed createdAt saved; none when there is no store.
    void setStore(HistoryStore* store) { m_actions.setStore(store); }

    // Opens the picker on `view` with the first nine items; actions paste into `targetApp`.
    void show(PickerView& view, std::vector<ClipboardItem> items,
              std::shared_ptr<RunningApplication> targetApp);
    // Closes the picker and forgets this showing; nothing when none is shown.
    void dismiss();

    // The top-row digit keys: key code → digit (1–9); the 0 key and the keypad are not in it.
    static std::optional<int> digitForKeyCode(int keyCode);
    // True when the live clipboard holds what the item holds.
    static bool matches(const ClipboardSnapshot& snapshot, const ClipboardItem& item);
    static PickerContent makeContent(const std::vector<ClipboardItem>& items, const UserSettings& settings);

    // PickerEvents
    bool handleKey(int keyCode, bool optionDown, bool shiftDown) override;
    void rowHovered(std::size_t index) override;
    void rowClicked(std::size_t index) override;
    void chipClicked(PickerChip chip) override;
    void clickedElsewhere() override;

    void handle(const PickerSelection& selection);
    PickerSelection action(PickerChip chip) const;
    void move(int delta);

    bool isShown() const { return m_view != nullptr; }
    const PickerTarget& target() const { return m_target; }
    bool liveIsFirstItem() const { return m_liveIsFirstItem; }
    const std::vector<ClipboardItem>& items() const { return m_items; }
    const std::optional<ClipboardSnapshot>& liveSnapshot() const { return m_liveSnapshot; }
    // The conversion that has landed for a target during this showing.
    std::optional<Conversion> landed(const PickerTarget& target) const;

private:
    using Task = std::shared_ptr<ConversionTask>;

    Task conversion(const PickerTarget& target);
    void landedConversion(const PickerTarget& target, const Task& task, SystemTime started);
    void refreshTarget();
    std::optional<ClipboardSnapshot> snapshot(const PickerTarget& target) const;
    std::optional<std::string> text(const PickerTarget& target) const;
    bool targetIsImage() const;
    bool targetExists() const;
    bool isListed(const PickerTarget& target) const;

    Services m_services;
    PasteActions m_actions;

    PickerView* m_view = nullptr; // while shown
    std::vector<ClipboardItem> m_items;
    std::shared_ptr<RunningApplication> m_targetApp;
    PickerTarget m_target;
    std::optional<ClipboardSnapshot> m_liveSnapshot;
    bool m_liveIsFirstItem = false;
    ConversionCache<PickerTarget> m_conversions{m_services.conversionRunner};
    std::map<PickerTarget, Conversion> m_landed;
    Lifetime m_lifetime;
};

} // namespace brimla
