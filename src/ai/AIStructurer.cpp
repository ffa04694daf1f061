/*
 * Asks a model to turn text or an image into a table, or an image into Markdown, and checks what
 * comes back. Each synchronous method builds one AIRequest, sends it through the client on the
 * calling thread and maps the answer. Each asynchronous overload runs its synchronous twin on the
 * client's worker threads and delivers the outcome on the given queue. validate() strips code
 * fences, parses the JSON and pads rows to the column count. For text input it also rejects a
 * table whose cells are too often absent from the source.
 */
#include "ai/AIStructurer.h"

#include "ai/AIClient.h"
#include "ai/UnicodeMatch.h"
#include "base/Text.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

// The output token limit and whole-exchange time-out shared by all three requests.
constexpr int maxTokens = 16384;
constexpr double timeoutSeconds = 60.0;
// Up to 5% of non-empty cells may be absent from the source text before the table is refused.
constexpr double allowedMissingShare = 0.05;

const std::string& imageTableInstruction()
{
    static const std::string text = "Extract the table from this image.";
    return text;
}

const std::string& imageTranscriptionInstruction()
{
    static const std::string text = "Transcribe this image to Markdown.";
    return text;
}

AIContentBlock imageBlock(const PreparedImage& image)
{
    return AIContentBlock::image(image.base64, image.mediaType);
}

AIRequest tableRequest(std::vector<AIContentBlock> content, std::string model)
{
    return AIRequest{AIStructurer::tablePrompt(), std::move(content), std::move(model), maxTokens,
                     timeoutSeconds};
}

// A cell's text, or none when the value cannot be a cell.
std::optional<std::string> cellText(const nlohmann::json& value)
{
    // Null becomes an empty cell, booleans "1" or "0", and integers their JSON digits. Arrays and
    // objects give none, which makes the whole answer Malformed.
    if (value.is_null())
        return std::string();
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return std::string(value.get<bool>() ? "1" : "0");
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.dump();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // A whole float prints without a fraction: 3.0 gives "3" and 1e20 gives 21 digits. 400
        // bytes hold any finite double's %.0f form. A value such as 2.5 stays as JSON dumps it.
        if (std::isfinite(number) && number == std::trunc(number)) {
            char buffer[400];
            std::snprintf(buffer, sizeof buffer, "%.0f", number);
            return std::string(buffer);
        }
        return value.dump();
    }
    return std::nullopt;
}

AIStructurerResult<ParsedTable> tableOutcome(const AIStructurer::Validation& validation)
{
    if (const auto* table = std::get_if<ParsedTable>(&validation))
        return *table;
    if (std::holds_alternative<AIStructurer::NoStructure>(validation))
        return AIStructurerFailure(AIStructurerError::noStructure);
    if (std::holds_alternative<AIStructurer::Mismatch>(validation))
        return AIStructurerFailure(AIStructurerError::mismatch);
    // Only Malformed remains, reported as an unexpected response.
    return AIStructurerFailure(AIStructurerError::badResponse);
}

} // namespace

std::string description(AIStructurerError error)
{
    switch (error) {
    case AIStructurerError::tooLarge:
        return "Too large for AI structuring";
    case AIStructurerError::noStructure:
        return "AI found no table-like structure";
    case AIStructurerError::badResponse:
        return "Unexpected AI response";
    case AIStructurerError::mismatch:
        return "AI output did not match the source";
    case AIStructurerError::badImage:
        return "Couldn't read the image";
    }
    // Reached only for a value outside the enum, giving an empty text.
    return {};
}

std::string description(const AIStructurerFailure& failure)
{
    if (const auto* error = std::get_if<AIStructurerError>(&failure))
        return description(*error);
    return std::get<AIFailure>(failure).description();
}

const std::string& AIStructurer::tablePrompt()
{
    static const std::string prompt =
        "You convert semi-structured content into a table. Output ONLY a JSON object {\"columns\": [...], "
        "\"rows\": [[...], ...]} with no prose and no code fences. \"columns\" are the content's own labels "
        "when present, otherwise \"column_1\", \"column_2\", and so on. Every row has exactly one string per "
        "column. Every value is copied VERBATIM from the input: do not translate, reformat, normalise "
        "numbers or dates, expand abbreviations, fix typos, or fill gaps; use \"\" for missing cells. Do not "
        "add, merge, split or reorder rows. If there is no tabular or record-like structure, output "
        "{\"columns\": [], \"rows\": []}.";
    return prompt;
}

const std::string& AIStructurer::transcriptionPrompt()
{
    static const std::string prompt =
        "You transcribe an image to GitHub-flavored Markdown. Output ONLY the Markdown, with no commentary "
        "and no code fences around the whole answer. Keep all text verbatim: do not translate, summarise, "
        "reformat numbers or fix typos. Use # headings for headings, - or 1. for lists, and pipe tables "
        "(| a | b |) for tabular content. If the image contains no readable text, output nothing.";
    return prompt;
}

AIStructurerResult<ParsedTable> AIStructurer::structure(std::string_view text,
                                                        const AIConfig::Selection& selection) const
{
    const std::string_view trimmed = text::trimSpacesAndNewlines(text);
    // Blank input fails before the size test and before any request is made. The limit counts
    // grapheme clusters, not bytes.
    if (trimmed.empty())
        return AIStructurerFailure(AIFailure(AIError::emptyInput()));
    if (text::graphemeCount(trimmed) > maxCharacters)
        return AIStructurerFailure(AIStructurerError::tooLarge);

    // The trimmed text is both what is sent and the source that validate() checks cells against.
    const AIRequest request = tableRequest({AIContentBlock::text(std::string(trimmed))}, selection.model);
    AIResult<std::string> answer = m_client.complete(request, selection.provider, selection.apiKey);
    if (!answer)
        return AIStructurerFailure(answer.error());
    return tableOutcome(validate(answer.value(), trimmed));
}

AIStructurerResult<ParsedTable> AIStructurer::structure(const PreparedImage& image,
                                                        const AIConfig::Selection& selection) const
{
    // The image goes before the instruction, and the vision model is used. With no source text,
    // validate() cannot check cells against it.
    const AIRequest request = tableRequest({imageBlock(image), AIContentBlock::text(imageTableInstruction())},
                                           selection.visionModel);
    AIResult<std::string> answer = m_client.complete(request, selection.provider, selection.apiKey);
    if (!answer)
        return AIStructurerFailure(answer.error());
    return tableOutcome(validate(answer.value(), std::nullopt));
}

AIStructurerResult<std::string> AIStructurer::transcribe(const PreparedImage& image,
                                                         const AIConfig::Selection& selection) const
{
    const AIRequest request{transcriptionPrompt(),
                            {imageBlock(image), AIContentBlock::text(imageTranscriptionInstruction())},
                            selection.visionModel,
                            maxTokens,
                            timeoutSeconds};
    AIResult<std::string> answer = m_client.complete(request, selection.provider, selection.apiKey);
    if (!answer)
        return AIStructurerFailure(answer.error());
    // Fences wrapping the whole answer are removed. An answer that is blank after that fails as no
    // text.
    std::string markdown = stripFences(answer.value());
    if (markdown.empty())
        return AIStructurerFailure(AIFailure(AIError::noText()));
    return markdown;
}

void AIStructurer::structure(std::string text, AIConfig::Selection selection, MainQueue& resultQueue,
                             std::function<void(AIStructurerResult<ParsedTable>)> completion)
{
    // The job captures this, so the structurer must outlive every job it starts. The text and
    // selection are moved into the job.
    m_client.workers().run<AIStructurerResult<ParsedTable>>(
        resultQueue,
        [this, text = std::move(text), selection = std::move(selection)] {
            return structure(text, selection);
        },
        std::move(completion));
}

void AIStructurer::structure(PreparedImage image, AIConfig::Selection selection, MainQueue& resultQueue,
                             std::function<void(AIStructurerResult<ParsedTable>)> completion)
{
    m_client.workers().run<AIStructurerResult<ParsedTable>>(
        resultQueue,
        [this, image = std::move(image), selection = std::move(selection)] {
            return structure(image, selection);
        },
        std::move(completion));
}

void AIStructurer::transcribe(PreparedImage image, AIConfig::Selection selection, MainQueue& resultQueue,
                              std::function<void(AIStructurerResult<std::string>)> completion)
{
    m_client.workers().run<AIStructurerResult<std::string>>(
        resultQueue,
        [this, image = std::move(image), selection = std::move(selection)] {
            return transcribe(image, selection);
        },
        std::move(completion));
}

AIStructurer::Validation AIStructurer::validate(std::string_view response,
                                                std::optional<std::string_view> sourceText)
{
    // Parsing with exceptions off returns a discarded value on invalid JSON instead of throwing.
    // An empty object or a non-object is Malformed.
    const std::string stripped = stripFences(response);
    const nlohmann::json answer = nlohmann::json::parse(stripped, nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || answer.empty())
        return Malformed{};
    const auto columnsMember = answer.find("columns");
    const auto rowsMember = answer.find("rows");
    if (columnsMember == answer.end() || !columnsMember->is_array() || rowsMember == answer.end() ||
        !rowsMember->is_array())
        return Malformed{};

    std::vector<std::string> columns;
    for (const nlohmann::json& column : *columnsMember) {
        if (!column.is_string())
            return Malformed{};
        columns.push_back(column.get<std::string>());
    }
    // Empty columns or no rows is the prompt's own answer for content without structure. The
    // columns are checked first, so a non-string label is Malformed even then.
    if (columns.empty() || rowsMember->empty())
        return NoStructure{};

    std::vector<ParsedTable::Row> rows;
    for (const nlohmann::json& row : *rowsMember) {
        // Shorter rows are allowed and padded with empty cells below; longer ones are refused.
        // With three columns, ["a"] becomes ["a", "", ""].
        if (!row.is_array() || row.size() > columns.size())
            return Malformed{};
        ParsedTable::Row cells;
        for (const nlohmann::json& value : row) {
            std::optional<std::string> cell = cellText(value);
            if (!cell)
                return Malformed{};
            cells.push_back(std::move(*cell));
        }
        cells.resize(columns.size());
        rows.push_back(std::move(cells));
    }

    if (sourceText) {
        // Source and cells are both collapsed to single spaces, so line breaks and runs of spaces
        // do not cause a miss.
        const CanonicalText source(collapse(*sourceText));
        std::size_t total = 0;
        std::size_t missing = 0;
        for (const ParsedTable::Row& row : rows) {
            for (const std::string& cell : row) {
                if (cell.empty())
                    continue;
                ++total;
                if (!source.contains(collapse(cell)))
                    ++missing;
            }
        }
        // Empty cells are not counted. With 40 non-empty cells, 2 missing gives 0.05 and passes,
        // while 3 gives 0.075 and is a Mismatch. total >= 1 avoids dividing by zero when every
        // cell is empty.
        if (total >= 1 && static_cast<double>(missing) / static_cast<double>(total) > allowedMissingShare)
            return Mismatch{};
    }
    return ParsedTable(std::move(columns), std::move(rows), ParsedTable::Source::ai);
}

std::string AIStructurer::stripFences(std::string_view text)
{
    const std::string_view trimmed = text::trimSpacesAndNewlines(text);
    // Only an answer that starts with a fence is changed; anything else comes back trimmed.
    if (!trimmed.starts_with("```"))
        return std::string(trimmed);
    const std::size_t lineFeed = trimmed.find('\n');
    // The opening line, with any language tag such as json, is dropped. A fence with no line break
    // leaves nothing.
    if (lineFeed == std::string_view::npos)
        return {};
    std::string_view rest = trimmed.substr(lineFeed + 1);
    // The closing fence is removed only when it ends the trimmed text: "```json\n{...}\n```" gives
    // "{...}".
    if (rest.ends_with("```"))
        rest.remove_suffix(3);
    return std::string(text::trimSpacesAndNewlines(rest));
}

std::string AIStructurer::collapse(std::string_view text)
{
    std::string result;
    std::size_t offset = 0;
    std::size_t pieceStart = 0;
    // Appends the bytes since the last separator, with one space before every piece but the first.
    // Empty pieces are skipped.
    const auto flush = [&](std::size_t end) {
        if (end > pieceStart) {
            if (!result.empty())
                result += ' ';
            result.append(text.substr(pieceStart, end - pieceStart));
        }
    };
    while (offset < text.size()) {
        const std::size_t start = offset;
        // decodeUTF8 advances offset past one scalar, so start..offset spans its bytes and pieces
        // never split a multibyte character.
        const char32_t scalar = text::decodeUTF8(text, offset);
        if (text::isSpaceOrNewline(scalar)) {
            flush(start);
            pieceStart = offset;
        }
    }
    // The last piece has no separator after it, so it is flushed here. Example: "  a \n b  "
    // collapses to "a b".
    flush(text.size());
    return result;
}

} // namespace brimla
