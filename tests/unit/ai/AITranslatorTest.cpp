/*
 * Tests AITranslator with the same canned client: the prompt's fixed text around the language
 * name, the shape of the request (text model, untrimmed text, 8192 tokens, 30-second timeout), the
 * refusal of blank input in both the direct and queued forms, and the pass-through of a refusal
 * from the provider.
 */
#include "ai/AITranslator.h"

#include "base/ManualMainQueue.h"
#include "unit/ai/AIFeatureTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace brimla {
namespace {

using test::AnsweringClient;

TEST(AITranslatorTest, promptNamesTheLanguageTwice)
{
    const std::string prompt = AITranslator::prompt("Norwegian Bokmål");
    // 77, 243 and 22 fixed bytes plus the name twice; size counts bytes, so the "å" counts as two.
    EXPECT_EQ(prompt.size(), 77u + 243u + 22u + 2 * std::string("Norwegian Bokmål").size());
    EXPECT_TRUE(prompt.starts_with(
        "You are a professional translation engine. Translate the user's message into Norwegian Bokmål. "));
    EXPECT_NE(prompt.find("translated text \u2014 no preamble"), std::string::npos);
    EXPECT_TRUE(prompt.ends_with("If the text is already in Norwegian Bokmål, return it unchanged."));
}

TEST(AITranslatorTest, sendsTheTextUntrimmedWithTheTextModel)
{
    AnsweringClient fake("Hei, verden");
    const AITranslator translator(fake.client);
    // Unlike structuring, translation sends the text exactly as given, including the outer
    // newlines, though the blank check below still ignores whitespace.
    const std::string text = "\n  Hello, world\n\n";
    const AIResult<std::string> result = translator.translate(text, "Klingon (custom)", fake.selection());
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), "Hei, verden");

    const nlohmann::json body = fake.sentBody();
    EXPECT_EQ(body["system"], AITranslator::prompt("Klingon (custom)"));
    EXPECT_EQ(body["model"], "text-model");
    EXPECT_EQ(body["max_tokens"], 8192);
    EXPECT_EQ(body["messages"][0]["content"][0]["text"], text);
    EXPECT_EQ(fake.transport.requests().front().timeout, 30.0);
}

TEST(AITranslatorTest, blankTextFailsWithoutARequest)
{
    AnsweringClient fake("x");
    AITranslator translator(fake.client);
    EXPECT_EQ(translator.translate(" \n\t\n ", "English", fake.selection()),
              AIResult<std::string>(AIError::emptyInput()));

    ManualClock clock;
    ManualMainQueue queue(clock);
    std::optional<AIResult<std::string>> delivered;
    // Even a call that fails at once delivers through the queue, and a single runPending suffices
    // because no request is made.
    translator.translate("\n", "English", fake.selection(), queue,
                         [&](AIResult<std::string> result) { delivered = std::move(result); });
    queue.runPending();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->error().description(), "Nothing to send");
    EXPECT_TRUE(fake.transport.requests().empty());
}

TEST(AITranslatorTest, failuresPassThrough)
{
    AnsweringClient fake;
    // A successful reply with no content and a refusal stop reason becomes AIError::refusal,
    // delivered unchanged.
    fake.transport.setReply(test::jsonResponse(200, R"({"content": [], "stop_reason": "refusal"})"));
    AITranslator translator(fake.client);
    ManualClock clock;
    ManualMainQueue queue(clock);
    std::optional<AIResult<std::string>> delivered;
    translator.translate("Hello", "German", fake.selection(), queue,
                         [&](AIResult<std::string> result) { delivered = std::move(result); });
    for (int i = 0; i < 500 && !delivered; ++i) {
        queue.runPending();
        if (!delivered)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(delivered);
    EXPECT_EQ(*delivered, AIResult<std::string>(AIError::refusal()));
}

} // namespace
} // namespace brimla
