/*
 * Tests the pure helpers of AIStructurer (prompt text, fence stripping, whitespace collapsing and
 * answer validation) and then its request-making calls through an AnsweringClient, whose recording
 * transport answers with one canned Anthropic-style text. Validation cases call validate directly,
 * with or without source text. The structure and transcribe cases check both the returned value
 * and the JSON body sent, which sentBody reads back and expects to be the only request. Blank or
 * overlong input must fail before any request is recorded, and the asynchronous case must poll the
 * manual queue because the result arrives only when that queue runs.
 */
#include "ai/AIStructurer.h"

#include "base/ManualMainQueue.h"
#include "unit/ai/AIFeatureTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace brimla {
namespace {

using test::AnsweringClient;
using Validation = AIStructurer::Validation;

// Builds the table that results are compared with; the ai source tag makes each comparison also
// check that the result is marked as coming from AI.
ParsedTable aiTable(std::vector<std::string> columns, std::vector<ParsedTable::Row> rows)
{
    return ParsedTable(std::move(columns), std::move(rows), ParsedTable::Source::ai);
}

TEST(AIStructurerTest, promptsHaveTheirExactLength)
{
    // Exact lengths pin the prompt text, so any edit to it fails here; the ends_with check pins
    // the empty-table form that the NoStructure cases below rely on.
    EXPECT_EQ(AIStructurer::tablePrompt().size(), 596u);
    EXPECT_EQ(AIStructurer::transcriptionPrompt().size(), 378u);
    EXPECT_TRUE(AIStructurer::tablePrompt().ends_with("output {\"columns\": [], \"rows\": []}."));
}

TEST(AIStructurerTest, stripFences)
{
    // As asserted here, outer whitespace is always trimmed, and a fence only counts when it opens
    // the text: "text ```" is kept whole, a fence line with no newline leaves nothing, and a
    // missing closing fence keeps everything after the opening line.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  plain answer \n", "plain answer"},
        {"```json\n{\"a\": 1}\n```", "{\"a\": 1}"},
        {"\n```\n| a |\n```  \n", "| a |"},
        {"```", ""},
        {"```json {}", ""},
        {"```md\n# Title\nno closing fence", "# Title\nno closing fence"},
        {"text ```\ninside\n```", "text ```\ninside\n```"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(AIStructurer::stripFences(input), expected) << input;
}

TEST(AIStructurerTest, collapse)
{
    // Runs of any whitespace become one space with the ends trimmed; the second case shows that
    // the no-break space and the line separator count as whitespace too.
    EXPECT_EQ(AIStructurer::collapse("  a \t b\n\n c  "), "a b c");
    EXPECT_EQ(AIStructurer::collapse("x\u00A0y\u2028z"), "x y z");
    EXPECT_EQ(AIStructurer::collapse(" \n\t "), "");
}

TEST(AIStructurerTest, validateShapeOfTheAnswer)
{
    struct Case {
        std::string response;
        Validation expected;
    };
    // Anything that is not an object with an array of string columns and an array of array rows is
    // Malformed, and so is a row longer than the columns or a nested cell. Empty columns or rows
    // give NoStructure. Short rows are padded with empty strings, and scalars are rendered as
    // text: 7 gives "7", null gives "", true gives "1" and -3.0 gives "-3".
    const std::vector<Case> cases{
        {"```json\n{\"columns\": [\"a\"], \"rows\": [[\"x\"]]}\n```", aiTable({"a"}, {{"x"}})},
        {"```", AIStructurer::Malformed{}},
        {"not json", AIStructurer::Malformed{}},
        {"[]", AIStructurer::Malformed{}},
        {"{}", AIStructurer::Malformed{}},
        {R"({"rows": []})", AIStructurer::Malformed{}},
        {R"({"columns": "a", "rows": []})", AIStructurer::Malformed{}},
        {R"({"columns": ["a"]})", AIStructurer::Malformed{}},
        {R"({"columns": ["a"], "rows": {}})", AIStructurer::Malformed{}},
        {R"({"columns": [1, "b"], "rows": [["x"]]})", AIStructurer::Malformed{}},
        {R"({"columns": [], "rows": []})", AIStructurer::NoStructure{}},
        {R"({"columns": ["a"], "rows": []})", AIStructurer::NoStructure{}},
        {R"({"columns": [], "rows": [["x"]]})", AIStructurer::NoStructure{}},
        {R"({"columns": ["a"], "rows": [["x", "y"]]})", AIStructurer::Malformed{}},
        {R"({"columns": ["a"], "rows": ["x"]})", AIStructurer::Malformed{}},
        {R"({"columns": ["a"], "rows": [[{"v": 1}]]})", AIStructurer::Malformed{}},
        {R"({"columns": ["a"], "rows": [[["x"]]]})", AIStructurer::Malformed{}},
        {R"({"columns": ["a", "b"], "rows": [["1"], ["2", "3"]]})",
         aiTable({"a", "b"}, {{"1", ""}, {"2", "3"}})},
        {R"({"columns": ["a", "b", "c", "d", "e"], "rows": [[7, null, true, 2.5, -3.0]]})",
         aiTable({"a", "b", "c", "d", "e"}, {{"7", "", "1", "2.5", "-3"}})},
    };
    // With no source text nothing is checked against it, so none of these cases can give a
    // Mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(AIStructurer::validate(c.response, std::nullopt), c.expected) << c.response;
}

// An answer with `found` cells copied from the source and `invented` cells that are not in it.
std::string answerWithCells(int found, int invented)
{
    nlohmann::json rows = nlohmann::json::array();
    // The spacing in "alpha   beta" differs from the source's, yet it counts as found; "Gamma"
    // differs only in case, yet it counts as invented.
    for (int i = 0; i < found; ++i)
        rows.push_back({i % 2 == 0 ? "alpha   beta" : "gamma"});
    for (int i = 0; i < invented; ++i)
        rows.push_back({"Gamma"});
    rows.push_back({""}); // empty cells are not counted
    return nlohmann::json{{"columns", {"c"}}, {"rows", rows}}.dump();
}

TEST(AIStructurerTest, validateAllowsAtMostFivePercentOfCellsOutsideTheSource)
{
    const std::string source = "alpha    beta\n\t gamma   delta";
    struct Case {
        int found;
        int invented;
        bool accepted;
    };
    // 19 found and 1 invented is 1 of 20 cells, exactly 5%, and is accepted; 9 and 1 is 10% and is
    // refused, as is 0 and 1.
    for (const Case& c : std::vector<Case>{{10, 0, true}, {19, 1, true}, {9, 1, false}, {0, 1, false}}) {
        const Validation validation = AIStructurer::validate(answerWithCells(c.found, c.invented), source);
        EXPECT_EQ(std::holds_alternative<ParsedTable>(validation), c.accepted)
            << c.found << "/" << c.invented;
        if (!c.accepted) {
            // Too many invented cells is reported as a Mismatch, never as Malformed.
            EXPECT_TRUE(std::holds_alternative<AIStructurer::Mismatch>(validation));
        }
    }
    // A table of only empty cells has nothing to check.
    EXPECT_TRUE(std::holds_alternative<ParsedTable>(AIStructurer::validate(answerWithCells(0, 0), source)));
}

TEST(AIStructurerTest, validateMatchesCanonicallyEquivalentTextButNotWhiteSpaceCells)
{
    // The source holds decomposed accents, so precomposed cells match only if comparison treats
    // canonically equivalent text as equal; case still matters, and a whitespace-only cell is a
    // Mismatch rather than skipped like an empty one.
    const std::string decomposedSource = "Cafe\u0301 Zu\u0308rich";
    const auto validation = [&](const std::string& cell) {
        return AIStructurer::validate(nlohmann::json{{"columns", {"c"}}, {"rows", {{cell}}}}.dump(),
                                      decomposedSource);
    };
    EXPECT_TRUE(std::holds_alternative<ParsedTable>(validation("Caf\u00E9")));
    EXPECT_TRUE(std::holds_alternative<ParsedTable>(validation("Z\u00FCrich")));
    EXPECT_TRUE(std::holds_alternative<AIStructurer::Mismatch>(validation("cafe\u0301")));
    EXPECT_TRUE(std::holds_alternative<AIStructurer::Mismatch>(validation(" \n ")));
}

TEST(AIStructurerTest, structureTextSendsTheTrimmedSourceAndValidatesAgainstIt)
{
    AnsweringClient fake(R"({"columns": ["name", "age"], "rows": [["Ann", "31"], ["Bo", "27"]]})");
    const AIStructurer structurer(fake.client);
    // The leading newline and spaces and the trailing " \n" are dropped both from the text sent
    // and from the source that cells are checked against.
    const auto result =
        structurer.structure("\n  name: Ann, age: 31\nname: Bo, age: 27 \n", fake.selection());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), aiTable({"name", "age"}, {{"Ann", "31"}, {"Bo", "27"}}));

    const nlohmann::json body = fake.sentBody();
    EXPECT_EQ(body["system"], AIStructurer::tablePrompt());
    EXPECT_EQ(body["model"], "text-model");
    // Structuring asks for up to 16384 tokens and waits 60 seconds.
    EXPECT_EQ(body["max_tokens"], 16384);
    EXPECT_EQ(body["messages"][0]["content"][0]["text"], "name: Ann, age: 31\nname: Bo, age: 27");
    EXPECT_EQ(fake.transport.requests().front().timeout, 60.0);
}

TEST(AIStructurerTest, structureTextMapsRejectedAnswersAndFailures)
{
    AnsweringClient fake;
    const AIStructurer structurer(fake.client);
    // One client serves every case because each call first swaps in the next answer; success maps
    // to "table" so the results compare as strings.
    const auto failure = [&](const std::string& answer, const std::string& source) {
        fake.answerWith(answer);
        const auto result = structurer.structure(source, fake.selection());
        return result.ok() ? std::string("table") : description(result.error());
    };
    EXPECT_EQ(failure(R"({"columns": [], "rows": []})", "prose"), "AI found no table-like structure");
    EXPECT_EQ(failure("Sure! Here is your table", "a b"), "Unexpected AI response");
    // "Hallo" does not occur in "Hello", so the single cell is invented.
    EXPECT_EQ(failure(R"({"columns": ["x"], "rows": [["Hallo"]]})", "Hello"),
              "AI output did not match the source");
    // An HTTP error is passed through wrapped in AIFailure, carrying the message from the error
    // body.
    fake.transport.setReply(test::jsonResponse(401, R"({"error": {"message": "invalid x-api-key"}})"));
    const auto rejected = structurer.structure("a b", fake.selection());
    EXPECT_EQ(rejected.error(), AIStructurerFailure(AIFailure(AIError::http(401, "invalid x-api-key"))));
}

TEST(AIStructurerTest, structureTextRefusesBlankAndOverlongTextWithoutARequest)
{
    AnsweringClient fake(R"({"columns": ["c"], "rows": [["x"]]})");
    const AIStructurer structurer(fake.client);

    const auto blank = structurer.structure(" \n\t ", fake.selection());
    EXPECT_EQ(blank.error(), AIStructurerFailure(AIFailure(AIError::emptyInput())));

    // "e" with a combining accent is one character of two scalars: the limit counts characters.
    const std::string tooLong = "\n" + std::string(20000, 'x') + "e\u0301";
    const auto refused = structurer.structure(tooLong, fake.selection());
    EXPECT_EQ(refused.error(), AIStructurerFailure(AIStructurerError::tooLarge));
    EXPECT_EQ(description(AIStructurerError::tooLarge), "Too large for AI structuring");
    // Neither the blank nor the overlong call reached the transport.
    EXPECT_TRUE(fake.transport.requests().empty());

    std::string longest;
    for (int i = 0; i < 10000; ++i)
        longest += "xe\u0301";
    // The padding is trimmed before counting, so the text stays at 20000 characters.
    const auto sent = structurer.structure("  " + longest + "\n", fake.selection());
    EXPECT_TRUE(sent.ok());
    EXPECT_EQ(fake.transport.requests().size(), 1u);
}

TEST(AIStructurerTest, imageRequestsUseTheVisionModelAndNeverMismatch)
{
    const PreparedImage image{"iVBORw0KGgo=", "image/png"};
    AnsweringClient fake(R"({"columns": ["Total"], "rows": [["42"]]})");
    const AIStructurer structurer(fake.client);
    // An image has no source text to compare cells with, so the answer is accepted as parsed.
    const auto table = structurer.structure(image, fake.selection());
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table.value(), aiTable({"Total"}, {{"42"}}));

    const nlohmann::json body = fake.sentBody();
    EXPECT_EQ(body["system"], AIStructurer::tablePrompt());
    EXPECT_EQ(body["model"], "vision-model");
    const nlohmann::json& content = body["messages"][0]["content"];
    // The image block comes first and the fixed instruction text second.
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[0]["type"], "image");
    EXPECT_EQ(content[0]["source"]["data"], "iVBORw0KGgo=");
    EXPECT_EQ(content[1]["text"], "Extract the table from this image.");
}

TEST(AIStructurerTest, transcribeStripsFencesAndRefusesAnEmptyAnswer)
{
    const PreparedImage image{"/9j/4AAQ", "image/jpeg"};
    AnsweringClient fake("```markdown\n# Menu\n\n- Tea\n```");
    const AIStructurer structurer(fake.client);
    // Transcription strips fences but does not parse the answer as a table.
    const auto markdown = structurer.transcribe(image, fake.selection());
    ASSERT_TRUE(markdown.ok());
    EXPECT_EQ(markdown.value(), "# Menu\n\n- Tea");

    const nlohmann::json body = fake.sentBody();
    EXPECT_EQ(body["system"], AIStructurer::transcriptionPrompt());
    EXPECT_EQ(body["model"], "vision-model");
    EXPECT_EQ(body["max_tokens"], 16384);
    EXPECT_EQ(body["messages"][0]["content"][1]["text"], "Transcribe this image to Markdown.");

    // Fences around nothing leave empty text, which fails as noText.
    fake.answerWith("```\n```");
    const auto empty = structurer.transcribe(image, fake.selection());
    EXPECT_EQ(empty.error(), AIStructurerFailure(AIFailure(AIError::noText())));
}

TEST(AIStructurerTest, asynchronousCallsDeliverOnTheMainQueue)
{
    AnsweringClient fake(R"({"columns": ["c"], "rows": [["v"]]})");
    AIStructurer structurer(fake.client);
    ManualClock clock;
    ManualMainQueue queue(clock);
    std::optional<AIStructurerResult<ParsedTable>> delivered;
    structurer.structure(std::string("c: v"), fake.selection(), queue,
                         [&](AIStructurerResult<ParsedTable> result) { delivered = std::move(result); });
    // The request runs off this thread and is delivered only by runPending, so the loop polls up
    // to 500 times with 10 ms sleeps, about five seconds, before giving up.
    for (int i = 0; i < 500 && !delivered; ++i) {
        queue.runPending();
        if (!delivered)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->value(), aiTable({"c"}, {{"v"}}));
}

} // namespace
} // namespace brimla
