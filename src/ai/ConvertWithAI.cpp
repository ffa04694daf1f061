/*
 * Routes a clipboard snapshot through AIStructurer. Text becomes a table rendered in the requested
 * format; an image becomes a table for JSON and a Markdown transcription for any other format. The
 * blocking overload does the work, and the queued one resolves the key on a worker and then calls
 * it.
 */
#include "ai/ConvertWithAI.h"

#include "ai/AIClient.h"
#include "ai/ImagePrep.h"
#include "ai/Keychain.h"
#include "base/Text.h"

namespace brimla {
namespace {

// Passes a structuring failure through unchanged, or renders the table with ConvertFlow.
AIConversionResult rendered(AIStructurerResult<ParsedTable> structured, ConvertFlow::Format format)
{
    if (!structured)
        return structured.error();
    return ConvertFlow::render(structured.value(), format);
}

AIConversionResult fromImage(const Bytes& imageData, ConvertFlow::Format format,
                             const AIConfig::Selection& selection, const AIStructurer& structurer)
{
    const std::optional<PreparedImage> image = ImagePrep::prepare(imageData);
    // An image that ImagePrep cannot prepare fails as badImage before any request is made.
    if (!image)
        return AIStructurerFailure(AIStructurerError::badImage);
    if (format == ConvertFlow::Format::json)
        return rendered(structurer.structure(*image, selection), format);
    // Every format other than JSON takes this path.
    AIStructurerResult<std::string> transcribed = structurer.transcribe(*image, selection);
    if (!transcribed)
        return transcribed.error();
    return ConvertFlow::Rendered{std::move(transcribed).value(), "AI → Markdown"};
}

} // namespace

AIConversionResult convertWithAI(const ClipboardSnapshot& snapshot, ConvertFlow::Format format,
                                 const AIConfig::Selection& selection, AIClient& client)
{
    // Checked first, so a missing key is reported even for an empty clipboard.
    if (selection.apiKey.empty())
        return AIStructurerFailure(AIFailure(AIError::missingAPIKey(selection.provider)));
    const AIStructurer structurer(client);
    // Text wins over an image when both exist. Whitespace-only text falls through to the image,
    // and with no image it ends in emptyInput.
    if (snapshot.text && !text::trimSpacesAndNewlines(*snapshot.text).empty())
        return rendered(structurer.structure(*snapshot.text, selection), format);
    if (snapshot.imageData)
        return fromImage(*snapshot.imageData, format, selection, structurer);
    return AIStructurerFailure(AIFailure(AIError::emptyInput()));
}

void convertWithAI(ClipboardSnapshot snapshot, ConvertFlow::Format format, const UserSettings& settings,
                   Keychain& keychain, AIClient& client, MainQueue& resultQueue,
                   std::function<void(AIConversionResult)> completion)
{
    // The provider is read here; its key on the worker, since the keyring may block.
    AIConfig::Selection selection = AIConfig::chosen(settings);
    // The client and keychain are captured by reference and must outlive the task. The lambda is
    // mutable because it fills in selection.apiKey.
    client.workers().run<AIConversionResult>(
        resultQueue,
        [&client, &keychain, snapshot = std::move(snapshot), format,
         selection = std::move(selection)]() mutable {
            selection.apiKey = keychain.get(keychainAccount(selection.provider));
            return convertWithAI(snapshot, format, selection, client);
        },
        std::move(completion));
}

} // namespace brimla
