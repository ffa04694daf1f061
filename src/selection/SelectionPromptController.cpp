/*
 * Takes the text selected in the front application, sends it to the chosen AI provider and pastes
 * the answer back into that application. trigger reads the settings and, on aiRunner, the key;
 * readSelection asks accessibility first and falls back to a synthetic copy polled on the main
 * queue; ask sends the request on aiRunner; answered writes rich or plain text and pastes.
 * m_running is set in trigger and cleared on every way out (missing key, no selection, unreadable
 * clipboard, failure, paste), so a press meanwhile is turned away. Each posted step checks the
 * lifetime guard, so none runs after the controller is destroyed.
 */
#include "selection/SelectionPromptController.h"

#include "ai/AIClient.h"
#include "ai/AIProvider.h"
#include "ai/AIStructurer.h"
#include "ai/Keychain.h"
#include "base/Log.h"
#include "base/TaskRunner.h"
#include "base/Text.h"
#include "convert/WriteRich.h"
#include "history/ClipboardMonitor.h"
#include "overlay/HUD.h"
#include "paste/FrontAppPaster.h"
#include "platform/Accessibility.h"
#include "platform/KeyEvents.h"
#include "platform/PasteboardTypes.h"
#include "platform/UserSettings.h"
#include "platform/Workspace.h"
#include "selection/SelectionPromptRules.h"

namespace brimla {
namespace {

const Logger& selectionLog()
{
    static const Logger logger("Selection");
    return logger;
}

// A selection of only spaces and newlines counts as none, so it is never sent.
std::optional<std::string> unlessBlank(std::optional<std::string> text)
{
    if (text && text::trimSpacesAndNewlines(*text).empty())
        return std::nullopt;
    return text;
}

} // namespace

SelectionPromptController::SelectionPromptController(Services services, ClipboardMonitor* monitor)
    : m_services(services), m_monitor(monitor)
{
}

SelectionPromptController::~SelectionPromptController() = default;

AIRequest SelectionPromptController::request(std::string selectedText, std::string model)
{
    return AIRequest{std::string(systemPrompt),
                     {AIContentBlock::text(std::move(selectedText))},
                     std::move(model),
                     maxTokens,
                     requestTimeout};
}

void SelectionPromptController::trigger()
{
    if (m_running) {
        m_services.hud.show(std::string(stillWorkingMessage), HUDStyle::error());
        return;
    }
    // The application whose selection is used, and into which the answer is pasted.
    std::shared_ptr<RunningApplication> target = m_services.workspace.frontmostApplication();
    // The provider and model come from the settings file; the key from the secret store, which may
    // wait for the user to unlock it, so it is read on the runner. The run counts from here, so a
    // second press meanwhile is turned away like one during the request.
    AIConfig::Selection selection = AIConfig::chosen(m_services.settings);
    // Set before the key is read, not after, so a second trigger while the secret store waits is
    // refused too.
    m_running = true;
    Keychain& keychain = m_services.keychain;
    // The keychain is captured by reference and read in the runner task; the continuation it
    // returns does the rest and returns early when the controller is gone.
    m_services.aiRunner.run([this, guard = m_lifetime.guard(), &keychain, target = std::move(target),
                             selection]() mutable -> TaskRunner::Continuation {
        selection.apiKey = keychain.get(keychainAccount(selection.provider));
        return [this, guard, target = std::move(target), selection = std::move(selection)] {
            if (guard.expired())
                return;
            if (selection.apiKey.empty()) {
                m_running = false;
                m_services.hud.show("Add your " + std::string(displayName(selection.provider)) +
                                        " API key in Settings",
                                    HUDStyle::error());
                return;
            }
            readSelection(target, selection);
        };
    });
}

void SelectionPromptController::readSelection(std::shared_ptr<RunningApplication> target,
                                              AIConfig::Selection selection)
{
    // The synthetic copy, which disturbs the clipboard, is used only when accessibility yields
    // nothing or blank text.
    if (std::optional<std::string> text = accessibilitySelection()) {
        ask(std::move(target), std::move(selection), std::move(*text));
        return;
    }
    copySelection([this, target = std::move(target),
                   selection = std::move(selection)](std::optional<std::string> text) mutable {
        if (!text) {
            m_running = false;
            m_services.hud.show(std::string(noSelectionMessage), HUDStyle::error());
            return;
        }
        ask(std::move(target), std::move(selection), std::move(*text));
    });
}

std::optional<std::string> SelectionPromptController::accessibilitySelection() const
{
    return unlessBlank(m_services.accessibility.selectedText());
}

void SelectionPromptController::copySelection(TextHandler then)
{
    // The baseline for the polls: any later change count means something was copied.
    const long changeCountBefore = m_services.pasteboard.changeCount();
    auto snapshot = std::make_shared<const std::vector<PasteboardItem>>(snapshotItems(m_services.pasteboard));
    // Checked after the snapshot, since the snapshot is what reads the items.
    if (!m_services.pasteboard.itemsReadInFull()) {
        // What could not be read could not be put back after the copy: nothing is touched.
        m_running = false;
        m_services.hud.show(std::string(slowClipboardMessage), HUDStyle::error());
        return;
    }
    // Keeps the monitor from recording the synthetic copy; pollForCopy clears the flag again
    // whatever the outcome.
    if (m_monitor)
        m_monitor->suppressNextChange = true;
    pressCommandC();
    pollForCopy(changeCountBefore, std::move(snapshot), 0, std::move(then));
}

void SelectionPromptController::pollForCopy(long changeCountBefore,
                                            std::shared_ptr<const std::vector<PasteboardItem>> snapshot,
                                            int pollsDone, TextHandler then)
{
    m_services.queue.postAfter(copyPollInterval, [this, guard = m_lifetime.guard(), changeCountBefore,
                                                  snapshot = std::move(snapshot), pollsDone,
                                                  then = std::move(then)]() mutable {
        if (guard.expired())
            return;
        Pasteboard& pasteboard = m_services.pasteboard;
        const bool copied = pasteboard.changeCount() != changeCountBefore;
        // pollsDone counts finished waits: with copyPolls of 3, a copy still absent after the
        // third wait is given up on and text stays nullopt.
        if (!copied && pollsDone + 1 < copyPolls) {
            pollForCopy(changeCountBefore, std::move(snapshot), pollsDone + 1, std::move(then));
            return;
        }
        std::optional<std::string> text;
        // A copy that never came left the clipboard as it was: nothing to put back. One change
        // is the synthetic copy; more mean the user copied meanwhile, and that copy stays.
        const bool onlyTheSyntheticCopy = pasteboard.changeCount() == changeCountBefore + 1;
        if (copied)
            text = pasteboard.string(pasteboard_type::string);
        if (onlyTheSyntheticCopy)
            restoreItems(*snapshot, pasteboard);
        // Neither the copied selection nor the restored clipboard becomes a history item; a newer
        // copy of the user's does.
        if (m_monitor) {
            // Marks the restore as already seen, so the monitor does not record it as a new copy.
            if (onlyTheSyntheticCopy)
                m_monitor->setLastChangeCount(pasteboard.changeCount());
            m_monitor->suppressNextChange = false;
        }
        // Called exactly once per copy attempt, with nullopt for no copy or blank text.
        then(unlessBlank(std::move(text)));
    });
}

void SelectionPromptController::pressCommandC()
{
    // A failed post is only logged; the clipboard then usually stays unchanged, the polls run out
    // and the user sees the no-selection message.
    const Status posted = m_services.keys.postChord({key_code::c, modifier_flag::command});
    if (!posted)
        selectionLog().error("Cannot post the copy keys: %s", posted.error().description.c_str());
}

void SelectionPromptController::ask(std::shared_ptr<RunningApplication> target, AIConfig::Selection selection,
                                    std::string text)
{
    m_services.hud.show("Asking " + std::string(displayName(selection.provider)) + "\u2026",
                        HUDStyle::progress());
    AIClient& client = m_services.aiClient;
    // Built from a copy of the text, because the text itself is kept for asksForSource in
    // answered.
    AIRequest sent = request(text, selection.model);
    m_services.aiRunner.run([this, guard = m_lifetime.guard(), &client, sent = std::move(sent), selection,
                             target = std::move(target),
                             text = std::move(text)]() mutable -> TaskRunner::Continuation {
        // Runs on the runner and waits for the provider's reply there.
        AIResult<std::string> result = client.complete(sent, selection.provider, selection.apiKey);
        return [this, guard, target = std::move(target), text = std::move(text), result = std::move(result)] {
            if (guard.expired())
                return;
            answered(target, text, result);
        };
    });
}

void SelectionPromptController::answered(const std::shared_ptr<RunningApplication>& target,
                                         const std::string& text, const AIResult<std::string>& result)
{
    if (!result) {
        fail(result.error().description());
        return;
    }
    const std::string answer = AIStructurer::stripFences(result.value());
    // An answer that was only code fences, or empty, is reported as no text rather than pasted.
    if (answer.empty()) {
        fail(AIError::noText().description());
        return;
    }
    Pasteboard& pasteboard = m_services.pasteboard;
    std::string_view message = plainMessage;
    // Not suppressed: the answer is a new copy, recorded like any other.
    if (!SelectionPromptRules::asksForSource(text) && SelectionPromptRules::looksLikeMarkdown(answer) &&
        writeRich(answer, pasteboard)) {
        message = richMessage;
    } else {
        pasteboard.clearContents();
        if (const Status written = pasteboard.setString(answer, pasteboard_type::string); !written) {
            fail(written.error().description);
            return;
        }
    }
    m_services.hud.show(std::string(message), HUDStyle::notice());
    // m_running stays set until the paste has been handed over, so a new run cannot begin before
    // it.
    m_services.paster.activateAndPaste(target, FrontAppPaster::pickerDelay);
    m_running = false;
}

void SelectionPromptController::fail(const std::string& description)
{
    selectionLog().error("Selection prompt failed: %s", boundedForLog(description).c_str());
    m_services.hud.show("AI failed: " + description, HUDStyle::error());
    m_running = false;
}

// One entry per clipboard item, in order; a type whose data cannot be read is left out of that
// item.
std::vector<PasteboardItem> SelectionPromptController::snapshotItems(const Pasteboard& pasteboard)
{
    std::vector<PasteboardItem> snapshot;
    const std::vector<std::vector<std::string>> items = pasteboard.itemTypes();
    for (std::size_t index = 0; index < items.size(); ++index) {
        PasteboardItem item;
        for (const std::string& type : items[index]) {
            if (std::optional<Bytes> bytes = pasteboard.itemData(index, type))
                item.emplace_back(type, std::move(*bytes));
        }
        snapshot.push_back(std::move(item));
    }
    return snapshot;
}

void SelectionPromptController::restoreItems(const std::vector<PasteboardItem>& snapshot,
                                             Pasteboard& pasteboard)
{
    // Cleared first, so an empty snapshot restores an empty clipboard; a failed write is only
    // logged.
    pasteboard.clearContents();
    if (snapshot.empty())
        return;
    if (const Status written = pasteboard.writeItems(snapshot); !written)
        selectionLog().error("Cannot put the clipboard back: %s", written.error().description.c_str());
}

} // namespace brimla
