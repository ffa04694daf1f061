#pragma once

#include "ai/AIConfig.h"
#include "base/Lifetime.h"
#include "convert/ConvertFlow.h"
#include "convert/Converter.h"
#include "history/ClipboardItem.h"
#include "history/ClipboardSnapshot.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brimla {

class AIClient;
class Clock;
class ClipboardMonitor;
class FrontAppPaster;
class HUD;
class HistoryStore;
class Keychain;
class Pasteboard;
class RunningApplication;
class TaskRunner;
class UserSettings;

// The paste actions the quick picker and the history window share: what each puts on the
// clipboard, what the HUD says, and the paste into the application that was in front. They run
// after the caller's window has closed and hold none of its state. Main thread only; AI work runs
// on the runner and comes back through the main queue.
class PasteActions final {
public:
    struct Services {
        Pasteboard& pasteboard;
        const Clock& clock;
        HUD& hud;
        FrontAppPaster& paster;
        const UserSettings& settings;
        Keychain& keychain;
        AIClient& aiClient;
        TaskRunner& aiRunner; // key reads (which may block) and AI requests
    };
    // What differs between the callers: how long the paste waits for their window to go, and the
    // failure texts that point to other actions.
    struct Wording {
        double pasteDelay = 0;
        std::string imageMessage;   // an image where text was needed
        std::string noTableMessage; // JSON or Markdown asked of text that has no such form
        // Whether a local rich, Markdown or JSON paste says what it pasted.
        bool announcesLocalPaste = true;
        // When set, every failed rich paste says this instead of naming the reason.
        std::optional<std::string> richFailureMessage;
    };
    // How an AI action meets its caller's window once the key has been read (on a worker, so the
    // window may have gone meanwhile): `stillWanted` is asked first, and a false answer drops the
    // action without a word; `begun` runs once the progress message is up, before the request.
    // Either may be empty.
    struct Handoff {
        std::function<bool()> stillWanted;
        std::function<void()> begun;
    };

    // What both callers say when a translation is asked of something that is not text.
    static constexpr const char* notTextMessage = "Can't translate \u2014 not text";

    // `monitor` may be null; its suppressNextChange is set before an item is put back.
    PasteActions(Services services, ClipboardMonitor* monitor, Wording wording);

    // Where pasted items get their renewed createdAt saved; none when there is no store.
    void setStore(HistoryStore* store) { m_store = store; }
    void setImageMessage(std::string text) { m_wording.imageMessage = std::move(text); }
    void setNoTableMessage(std::string text) { m_wording.noTableMessage = std::move(text); }

    // The item back on the clipboard with all its flavours, and renewed (moved to the top).
    void copy(ClipboardItem& item);
    // copy, then pasted.
    void paste(ClipboardItem item, std::shared_ptr<RunningApplication> target);
    // The clipboard's own text, as plain text only.
    void plainPaste(std::shared_ptr<RunningApplication> target);
    void plainPaste(ClipboardItem item, std::shared_ptr<RunningApplication> target);
    // These two return whether they paste; when not, the HUD has said why.
    bool richPaste(const Conversion& conversion, std::shared_ptr<RunningApplication> target);
    bool convertPaste(const Conversion& conversion, ConvertFlow::Format format,
                      std::shared_ptr<RunningApplication> target);
    void translatePaste(std::string text, std::shared_ptr<RunningApplication> target, bool secondary,
                        Handoff handoff = {});
    void aiConvertPaste(std::optional<ClipboardSnapshot> snapshot, ConvertFlow::Format format,
                        std::shared_ptr<RunningApplication> target, Handoff handoff = {});
    // Pastes what the clipboard holds into the target after the delay.
    void pasteInto(const std::shared_ptr<RunningApplication>& target);

private:
    // The AI actions read the provider and models here and the key on a worker (the secret store
    // can block). Back on the main thread, unless the caller no longer wants the action: with no
    // key the user is told so; with one, `progress` is shown, the caller told, and `then` run.
    void withAPIKey(std::string progress, Handoff handoff, std::function<void(AIConfig::Selection)> then);
    void writePlainString(const std::string& text);
    void renew(ClipboardItem& item);

    Services m_services;
    ClipboardMonitor* m_monitor;
    Wording m_wording;
    HistoryStore* m_store = nullptr;
    Lifetime m_lifetime;
};

} // namespace brimla
