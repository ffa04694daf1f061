#pragma once

#include "ai/AIConfig.h"
#include "ai/AIError.h"
#include "ai/PreparedImage.h"
#include "convert/table/ParsedTable.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brimla {

class AIClient;
class MainQueue;

// Why structuring failed when the call itself succeeded, in the words the user sees after the
// caller's prefix ("AI structuring failed: ").
enum class AIStructurerError { tooLarge, noStructure, badResponse, mismatch, badImage };

std::string description(AIStructurerError error);

// Any failure of a structuring call: the answer was rejected, or the call failed.
using AIStructurerFailure = std::variant<AIStructurerError, AIFailure>;

std::string description(const AIStructurerFailure& failure);

// The value of a structuring call or its failure.
template <typename T> using AIStructurerResult = Result<T, AIStructurerFailure>;

// Asks the model for a table (from text or a picture) or a Markdown transcription of a picture,
// and rejects answers that are malformed or, for text, not copied from the source: a model that
// invents or corrects data must not reach the clipboard.
class AIStructurer final {
public:
    static constexpr std::size_t maxCharacters = 20000;

    static const std::string& tablePrompt();
    static const std::string& transcriptionPrompt();

    // What checking an answer found.
    struct Malformed {
        bool operator==(const Malformed&) const = default;
    };
    struct NoStructure {
        bool operator==(const NoStructure&) const = default;
    };
    struct Mismatch {
        bool operator==(const Mismatch&) const = default;
    };
    using Validation = std::variant<ParsedTable, NoStructure, Malformed, Mismatch>;

    explicit AIStructurer(AIClient& client) : m_client(client) {}

    // Blocking: for the command-line tool and for work already on a worker thread.
    AIStructurerResult<ParsedTable> structure(std::string_view text,
                                              const AIConfig::Selection& selection) const;
    AIStructurerResult<ParsedTable> structure(const PreparedImage& image,
                                              const AIConfig::Selection& selection) const;
    AIStructurerResult<std::string> transcribe(const PreparedImage& image,
                                               const AIConfig::Selection& selection) const;

    // The same on the client's worker threads; the completion runs on `resultQueue`.
    void structure(std::string text, AIConfig::Selection selection, MainQueue& resultQueue,
                   std::function<void(AIStructurerResult<ParsedTable>)> completion);
    void structure(PreparedImage image, AIConfig::Selection selection, MainQueue& resultQueue,
                   std::function<void(AIStructurerResult<ParsedTable>)> completion);
    void transcribe(PreparedImage image, AIConfig::Selection selection, MainQueue& resultQueue,
                    std::function<void(AIStructurerResult<std::string>)> completion);

    // Checks the model's answer; with a source text, at most 5 % of the non-empty cells may be
    // absent from it.
    static Validation validate(std::string_view response, std::optional<std::string_view> sourceText);
    // The answer without a code fence around it, trimmed.
    static std::string stripFences(std::string_view text);
    // Runs of white space and line breaks as single spaces, none at the ends.
    static std::string collapse(std::string_view text);

private:
    AIClient& m_client;
};

} // namespace brimla
