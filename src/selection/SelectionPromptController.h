#pragma once

#include "ai/AIConfig.h"
#include "ai/AIError.h"
#include "ai/AIRequest.h"
#include "base/Lifetime.h"
#include "platform/Pasteboard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimla {

class AIClient;
class Accessibility;
class ClipboardMonitor;
class FrontAppPaster;
class HUD;
class Keychain;
class KeyEventPoster;
class MainQueue;
class RunningApplication;
class TaskRunner;
class UserSettings;
class Workspace;

// "Ask AI about selection": the text selected in the application in front goes to the chosen
// model as an instruction, and the answer replaces the selection, formatted when it has Markdown
// structure and the instruction did not ask for source text. One run at a time; a press meanwhile
// only says so. Main thread only; the key read and the request run on the runner. The global
// shortcut (id 3, "shortcut_selection") belongs to the application, which calls trigger().
class SelectionPromptController final {
public:
    struct Services {
        Pasteboard& pasteboard;
        Accessibility& accessibility; // the selected text of the application in front
        Workspace& workspace;
        KeyEventPoster& keys;
        MainQueue& queue;
        HUD& hud;
        FrontAppPaster& paster;
        const UserSettings& settings;
        Keychain& keychain;
        AIClient& aiClient;
        TaskRunner& aiRunner; // key reads (the secret store can block) and the request
    };

    static constexpr std::string_view systemPrompt =
        "You are a text tool inside a clipboard utility. The user's message is an instruction, sometimes "
        "followed by the content it applies to. Do exactly what it says and output ONLY the result: no "
        "preamble, no explanation, no closing remark, no code fence around the whole answer. When the "
        "result has structure (a list, headings, a table, a horizontal rule), write it in GitHub-flavored "
        "Markdown. When the instruction asks for a specific format (Markdown, JSON, CSV, HTML, YAML, code), "
        "output that format's source text and nothing else. Keep the content's language unless told to "
        "translate.";
    static constexpr int maxTokens = 8192;
    static constexpr double requestTimeout = 60;
    // The copy fallback looks for the application's copy this often, this many times.
    static constexpr double copyPollInterval = 0.03;
    static constexpr int copyPolls = 12;

    static constexpr std::string_view stillWorkingMessage = "Still working on the last selection\u2026";
    static constexpr std::string_view noSelectionMessage = "Select some text first";
    static constexpr std::string_view slowClipboardMessage = "The clipboard is too slow to read; try again";
    static constexpr std::string_view richMessage = "AI \u2192 rich text";
    static constexpr std::string_view plainMessage = "AI \u2192 text";

    // `monitor` may be null; otherwise the copy fallback's clipboard changes are kept from it.
    SelectionPromptController(Services services, ClipboardMonitor* monitor);
    ~SelectionPromptController();
    SelectionPromptController(const SelectionPromptController&) = delete;
    SelectionPromptController& operator=(const SelectionPromptController&) = delete;

    // The shortcut's action, also asked for from outside (brimla-clipboard --ask-selection).
    void trigger();
    bool isRunning() const { return m_running; }

    // What is sent for a selected text: the text unchanged, with the system prompt above.
    static AIRequest request(std::string selectedText, std::string model);

private:
    using TextHandler = std::function<void(std::optional<std::string>)>;

    void readSelection(std::shared_ptr<RunningApplication> target, AIConfig::Selection selection);
    // The selected text as the application in front offers it; none when blank.
    std::optional<std::string> accessibilitySelection() const;
    // The fallback: a synthetic copy, with the clipboard read in full first and put back over that
    // copy alone. A clipboard too slow to read ends the run with a message before anything is copied.
    void copySelection(TextHandler then);
    void pollForCopy(long changeCountBefore, std::shared_ptr<const std::vector<PasteboardItem>> snapshot,
                     int pollsDone, TextHandler then);
    void ask(std::shared_ptr<RunningApplication> target, AIConfig::Selection selection, std::string text);
    void answered(const std::shared_ptr<RunningApplication>& target, const std::string& text,
                  const AIResult<std::string>& result);
    void fail(const std::string& description);
    void pressCommandC();

    static std::vector<PasteboardItem> snapshotItems(const Pasteboard& pasteboard);
    static void restoreItems(const std::vector<PasteboardItem>& snapshot, Pasteboard& pasteboard);

    Services m_services;
    ClipboardMonitor* m_monitor;
    bool m_running = false;
    Lifetime m_lifetime; // work coming back from the runner and the polls check it
};

} // namespace brimla
