/*
 * Builds a translation request from the text and the chosen model, then sends it through AIClient,
 * either blocking or on the client's workers. Both paths share translationRequest, so either one
 * turns away a blank text before any network call.
 */
#include "ai/AITranslator.h"

#include "ai/AIClient.h"
#include "base/Text.h"

namespace brimla {
namespace {

constexpr int maxTokens = 8192;
constexpr double timeoutSeconds = 30.0;

// Returns nothing for a text that is empty after trimming spaces and line breaks. Otherwise the
// untrimmed text goes as the single content block, under the prompt for the language.
std::optional<AIRequest> translationRequest(const std::string& text, std::string_view language,
                                            const AIConfig::Selection& selection)
{
    if (text::trimSpacesAndNewlines(text).empty())
        return std::nullopt;
    return AIRequest{AITranslator::prompt(language),
                     {AIContentBlock::text(text)},
                     selection.model,
                     maxTokens,
                     timeoutSeconds};
}

} // namespace

// The language name appears twice: once as the target, and once in the rule that text already in
// that language comes back unchanged.
std::string AITranslator::prompt(std::string_view language)
{
    std::string result = "You are a professional translation engine. Translate the user's message into ";
    result += language;
    result +=
        ". Auto-detect the source language. Output ONLY the translated text \u2014 no preamble, no "
        "quotation marks, no explanations, no notes. Preserve the original line breaks, whitespace, and "
        "any markup as closely as possible. If the text is already in ";
    result += language;
    result += ", return it unchanged.";
    return result;
}

AIResult<std::string> AITranslator::translate(const std::string& text, std::string_view language,
                                              const AIConfig::Selection& selection) const
{
    const std::optional<AIRequest> request = translationRequest(text, language, selection);
    if (!request)
        return AIError::emptyInput();
    return m_client.complete(*request, selection.provider, selection.apiKey);
}

void AITranslator::translate(std::string text, std::string language, const AIConfig::Selection& selection,
                             MainQueue& resultQueue, std::function<void(AIResult<std::string>)> completion)
{
    std::optional<AIRequest> request = translationRequest(text, language, selection);
    if (!request) {
        // The failure is posted rather than called here, so on this path too the completion runs
        // on resultQueue, as it does after a request.
        resultQueue.post([completion = std::move(completion)] { completion(AIError::emptyInput()); });
        return;
    }
    m_client.complete(std::move(*request), selection.provider, selection.apiKey, resultQueue,
                      std::move(completion));
}

} // namespace brimla
