/*
 * Carries out the paste actions of the picker and the history window. Each action puts one form of
 * the content on the pasteboard, reports through the HUD, and hands off to the front-app paster
 * with the caller's delay. Copy, plain, rich and local Markdown/JSON actions finish on the main
 * thread at once. Translation and AI structuring first pass through withAPIKey, which reads the
 * key on the AI runner, then send their request on that runner and finish in a main-queue
 * continuation that does nothing once the m_lifetime guard has expired. copy and both plainPaste
 * overloads set the monitor's suppressNextChange before they write.
 */
#include "picker/PasteActions.h"

#include "ai/AIClient.h"
#include "ai/AIProvider.h"
#include "ai/AITranslator.h"
#include "ai/ConvertWithAI.h"
#include "ai/Keychain.h"
#include "ai/TranslationConfig.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/TaskRunner.h"
#include "convert/WriteRich.h"
#include "history/ClipboardMonitor.h"
#include "history/HistoryStore.h"
#include "overlay/HUD.h"
#include "paste/ClipboardWriteBack.h"
#include "paste/FrontAppPaster.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"
#include "platform/UserSettings.h"

namespace brimla {
namespace {

const Logger& pasteLog()
{
    // A function-local static, so the logger is built on the first call and then shared by every
    // later log line.
    static const Logger logger("Paste");
    return logger;
}

std::string missingKeyMessage(AIProvider provider)
{
    // Names the provider so the user knows which key is missing.
    return "Add your " + std::string(displayName(provider)) + " API key in Settings";
}

} // namespace

PasteActions::PasteActions(Services services, ClipboardMonitor* monitor, Wording wording)
    : m_services(services), m_monitor(monitor), m_wording(std::move(wording))
{
}

void PasteActions::pasteInto(const std::shared_ptr<RunningApplication>& target)
{
    m_services.paster.activateAndPaste(target, m_wording.pasteDelay);
}

void PasteActions::writePlainString(const std::string& text)
{
    // Clearing first means the string is written onto an emptied pasteboard rather than beside
    // whatever the previous content left there.
    m_services.pasteboard.clearContents();
    (void)m_services.pasteboard.setString(text, pasteboard_type::string);
}

void PasteActions::renew(ClipboardItem& item)
{
    // The in-memory item is renewed even with no store set; only saving is skipped then.
    item.createdAt = m_services.clock.now();
    if (!m_store)
        return;
    m_store->update(item);
    (void)m_store->save(); // a failed save keeps the change for the next one
}

void PasteActions::copy(ClipboardItem& item)
{
    // Set before the write, so the flag is already up when the monitor sees the pasteboard change.
    if (m_monitor)
        m_monitor->suppressNextChange = true;
    (void)writeToPasteboard(item, m_services.pasteboard);
    // Renewed only after the write, so the renewed item matches what is now on the clipboard.
    renew(item);
}

void PasteActions::paste(ClipboardItem item, std::shared_ptr<RunningApplication> target)
{
    copy(item);
    pasteInto(target);
}

void PasteActions::plainPaste(std::shared_ptr<RunningApplication> target)
{
    // Absent or empty text, such as a clipboard holding only an image, gets the image message and
    // no paste.
    const std::optional<std::string> text = m_services.pasteboard.string(pasteboard_type::string);
    if (!text || text->empty()) {
        m_services.hud.show(m_wording.imageMessage, HUDStyle::error());
        return;
    }
    if (m_monitor)
        m_monitor->suppressNextChange = true;
    writePlainString(*text);
    pasteInto(target);
}

void PasteActions::plainPaste(ClipboardItem item, std::shared_ptr<RunningApplication> target)
{
    // An image item, or one whose text is missing or empty, cannot go out as plain text.
    if (item.contentType == ClipboardContentType::image || !item.textContent || item.textContent->empty()) {
        m_services.hud.show(m_wording.imageMessage, HUDStyle::error());
        return;
    }
    if (m_monitor)
        m_monitor->suppressNextChange = true;
    writePlainString(*item.textContent);
    // Unlike the clipboard overload, a history item is renewed, so it moves to the top of the
    // history.
    renew(item);
    pasteInto(target);
}

bool PasteActions::richPaste(const Conversion& conversion, std::shared_ptr<RunningApplication> target)
{
    if (!conversion.markdown) {
        // The reason depends on the kind: an image gets the caller's image message, anything else
        // "Nothing to format". When richFailureMessage is set, it replaces either reason.
        const std::string why =
            conversion.kind == Conversion::Kind::image ? m_wording.imageMessage : "Nothing to format";
        m_services.hud.show(m_wording.richFailureMessage.value_or(why), HUDStyle::error());
        return false;
    }
    // writeRich builds the rich flavours from the Markdown; when it fails, nothing is pasted.
    if (!writeRich(*conversion.markdown, m_services.pasteboard)) {
        m_services.hud.show(m_wording.richFailureMessage.value_or("Couldn't build rich text"),
                            HUDStyle::error());
        return false;
    }
    // Only the success notice is optional; failures are always shown.
    if (m_wording.announcesLocalPaste)
        m_services.hud.show(ConvertFlow::richHUD(conversion), HUDStyle::notice());
    pasteInto(target);
    return true;
}

bool PasteActions::convertPaste(const Conversion& conversion, ConvertFlow::Format format,
                                std::shared_ptr<RunningApplication> target)
{
    // A reference to the chosen member of `conversion`, which stays valid because `conversion`
    // outlives this call.
    const std::optional<std::string>& text =
        format == ConvertFlow::Format::markdown ? conversion.markdown : conversion.json;
    if (!text) {
        // Only a missing form is reported here; the conversion's kind picks which message explains
        // it.
        switch (conversion.kind) {
        case Conversion::Kind::empty:
            m_services.hud.show("Clipboard is empty", HUDStyle::error());
            break;
        case Conversion::Kind::image:
            m_services.hud.show(m_wording.imageMessage, HUDStyle::error());
            break;
        default:
            m_services.hud.show(m_wording.noTableMessage, HUDStyle::error());
            break;
        }
        return false;
    }
    writePlainString(*text);
    if (m_wording.announcesLocalPaste)
        m_services.hud.show(ConvertFlow::successHUD(conversion, format), HUDStyle::notice());
    pasteInto(target);
    return true;
}

void PasteActions::withAPIKey(std::string progress, Handoff handoff,
                              std::function<void(AIConfig::Selection)> then)
{
    // Provider and models come from the settings file, read here; the key from the secret store,
    // which may ask the user to unlock it, so it is read on a worker. A missing key is not cached.
    AIConfig::Selection selection = AIConfig::chosen(m_services.settings);
    Keychain& keychain = m_services.keychain;
    // The keychain is captured by reference and the selection by value. The worker fills in the
    // key, then the selection moves into the continuation.
    m_services.aiRunner.run([this, guard = m_lifetime.guard(), &keychain, selection,
                             progress = std::move(progress), handoff = std::move(handoff),
                             then = std::move(then)]() mutable -> TaskRunner::Continuation {
        selection.apiKey = keychain.get(keychainAccount(selection.provider));
        return [this, guard, selection = std::move(selection), progress = std::move(progress),
                handoff = std::move(handoff), then = std::move(then)] {
            // The guard is checked before stillWanted, so the caller's callback is never called
            // after this object is gone. Either check drops the action silently.
            if (guard.expired() || (handoff.stillWanted && !handoff.stillWanted()))
                return;
            // With no key, neither `begun` nor `then` runs; the error is the only visible result.
            if (selection.apiKey.empty()) {
                m_services.hud.show(missingKeyMessage(selection.provider), HUDStyle::error());
                return;
            }
            // The progress message goes up before `begun` runs, as the Handoff contract says.
            m_services.hud.show(progress, HUDStyle::progress());
            if (handoff.begun)
                handoff.begun();
            then(selection);
        };
    });
}

void PasteActions::translatePaste(std::string text, std::shared_ptr<RunningApplication> target,
                                  bool secondary, Handoff handoff)
{
    // `secondary` only chooses which configured language to translate into; the rest of the flow
    // is the same.
    const std::string language = secondary ? TranslationConfig::secondaryLanguage(m_services.settings)
                                           : TranslationConfig::targetLanguage(m_services.settings);
    const std::string code = TranslationConfig::shortCode(language);
    const std::string progress = "Translating \u2192 " + code + "\u2026";
    withAPIKey(progress, std::move(handoff),
               [this, text = std::move(text), target, language, code](AIConfig::Selection selection) {
                   AIClient& client = m_services.aiClient;
                   // A second job on the same runner. It is queued only once the key continuation
                   // has run on the main thread, so the key read always comes first.
                   m_services.aiRunner.run([this, guard = m_lifetime.guard(), &client, text, language, code,
                                            target, selection]() -> TaskRunner::Continuation {
                       AIResult<std::string> translated =
                           AITranslator(client).translate(text, language, selection);
                       return [this, guard, translated = std::move(translated), code, target] {
                           if (guard.expired())
                               return;
                           // The log gets a bounded copy of the reason; the HUD shows all of it.
                           if (!translated) {
                               const std::string why = translated.error().description();
                               pasteLog().error("Translation failed: %s", boundedForLog(why).c_str());
                               m_services.hud.show("Translation failed: " + why, HUDStyle::error());
                               return;
                           }
                           writePlainString(translated.value());
                           m_services.hud.show("Translated \u2192 " + code, HUDStyle::notice());
                           pasteInto(target);
                       };
                   });
               });
}

void PasteActions::aiConvertPaste(std::optional<ClipboardSnapshot> snapshot, ConvertFlow::Format format,
                                  std::shared_ptr<RunningApplication> target, Handoff handoff)
{
    // With no snapshot there is nothing to structure, and the action ends with no HUD message.
    if (!snapshot)
        return;
    // Shared rather than copied: an image's bytes can be large.
    auto shared = std::make_shared<const ClipboardSnapshot>(std::move(*snapshot));
    withAPIKey("Structuring with AI\u2026", std::move(handoff),
               [this, shared, format, target](AIConfig::Selection selection) {
                   AIClient& client = m_services.aiClient;
                   m_services.aiRunner.run([this, guard = m_lifetime.guard(), &client, shared, format, target,
                                            selection]() -> TaskRunner::Continuation {
                       AIConversionResult converted = convertWithAI(*shared, format, selection, client);
                       return [this, guard, converted = std::move(converted), target] {
                           if (guard.expired())
                               return;
                           if (!converted) {
                               const std::string why = description(converted.error());
                               pasteLog().error("AI structuring failed: %s", boundedForLog(why).c_str());
                               m_services.hud.show("AI structuring failed: " + why, HUDStyle::error());
                               return;
                           }
                           // Only the structured output is written, as plain text; the result also
                           // supplies its own status text for the HUD.
                           writePlainString(converted.value().output);
                           m_services.hud.show(converted.value().status, HUDStyle::notice());
                           pasteInto(target);
                       };
                   });
               });
}

} // namespace brimla
