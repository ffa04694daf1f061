/*
 * Tests convertWithAI, which takes a clipboard snapshot, sends its text or its image to the AI
 * client, and renders the answer as a status line and output in the chosen format. The cases check
 * the rendering and the model and last instruction sent for each route, that a missing key, blank
 * content or an unreadable image fail without any request, and that tables from text are checked
 * against that text. The last test drives the queued form, which reads the provider from settings
 * and its key from the keychain and delivers on the main queue.
 */
#include "ai/ConvertWithAI.h"

#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "platform/SettingKeys.h"
#include "unit/ai/AIFeatureTestSupport.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <thread>

namespace brimla {
namespace {

using test::AnsweringClient;
using Format = ConvertFlow::Format;

Bytes smallPNG()
{
    // 4 x 3 pixels of three channels, all 200: a real PNG, so the image route has something it can
    // read.
    const std::vector<unsigned char> pixels(4 * 3 * 3, 200);
    Bytes png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data),
                        static_cast<std::uint8_t*>(data) + size);
        },
        &png, 4, 3, 3, pixels.data(), 4 * 3);
    return png;
}

// The output and status text, or the failure's description.
std::string outcome(const AIConversionResult& result)
{
    // Joining the status and output with a newline lets one string comparison cover both.
    if (!result)
        return "failed: " + description(result.error());
    const auto& rendered = result.value();
    return rendered.status + "\n" + rendered.output;
}

const std::string tableAnswer = R"({"columns": ["name", "age"], "rows": [["Ann", "31"]]})";
// The status gives the table's size as rows × columns, here 1 × 2.
const std::string jsonOutput = "AI → JSON · 1 × 2\n[\n  {\"name\": \"Ann\", \"age\": \"31\"}\n]";
const std::string markdownTable =
    "AI → Markdown · table 1 × 2\n| name | age |\n| ---- | --- |\n| Ann  | 31  |\n";

TEST(ConvertWithAITest, textIsStructuredAndRenderedImagesAreStructuredOrTranscribed)
{
    const Bytes png = smallPNG();
    struct Case {
        const char* name;
        ClipboardSnapshot snapshot;
        Format format;
        std::string answer;
        std::string expected;
        std::string model;
        std::string instruction; // the last text block sent
    };
    // Text in either format is structured into a table; blank text falls through to the image; an
    // image in Markdown is transcribed rather than turned into a table.
    const std::vector<Case> cases = {
        {"text as JSON",
         {.text = "name: Ann\nage: 31"},
         Format::json,
         tableAnswer,
         jsonOutput,
         "text-model",
         "name: Ann\nage: 31"},
        {"text as Markdown",
         {.text = "name: Ann\nage: 31"},
         Format::markdown,
         tableAnswer,
         markdownTable,
         "text-model",
         "name: Ann\nage: 31"},
        {"blank text falls through to the image",
         {.text = " \n", .imageData = png},
         Format::json,
         tableAnswer,
         jsonOutput,
         "vision-model",
         "Extract the table from this image."},
        {"image as Markdown is a transcription",
         {.imageData = png},
         Format::markdown,
         "```\n# Ann\n```",
         "AI → Markdown\n# Ann",
         "vision-model",
         "Transcribe this image to Markdown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringClient fake(c.answer);
        EXPECT_EQ(outcome(convertWithAI(c.snapshot, c.format, fake.selection(), fake.client)), c.expected);
        const nlohmann::json body = fake.sentBody();
        EXPECT_EQ(body["model"], c.model);
        EXPECT_EQ(body["messages"][0]["content"].back()["text"], c.instruction);
    }
}

TEST(ConvertWithAITest, failsWithoutARequestWhenThereIsNoKeyNoContentOrNoReadableImage)
{
    // Only a GIF signature with no picture data behind it, so the image cannot be read.
    const Bytes notAnImage{'G', 'I', 'F', '8', '9', 'a', 0, 0};
    struct Case {
        const char* name;
        ClipboardSnapshot snapshot;
        std::string apiKey;
        std::string expected;
    };
    // A missing key is reported with the provider's name, and a snapshot holding only HTML counts
    // as having no content.
    const std::vector<Case> cases = {
        {"no key", {.text = "a b"}, "", "failed: No Anthropic API key set"},
        {"nothing", {.html = "<p>x</p>"}, "sk", "failed: " + AIError::emptyInput().description()},
        {"blank text only", {.text = " \t\n"}, "sk", "failed: " + AIError::emptyInput().description()},
        {"unreadable image",
         {.imageData = notAnImage},
         "sk",
         "failed: " + description(AIStructurerError::badImage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringClient fake(tableAnswer);
        AIConfig::Selection selection = fake.selection();
        selection.apiKey = c.apiKey;
        EXPECT_EQ(outcome(convertWithAI(c.snapshot, Format::json, selection, fake.client)), c.expected);
        EXPECT_TRUE(fake.transport.requests().empty());
    }
}

TEST(ConvertWithAITest, textTablesAreCheckedAgainstTheSource)
{
    // "Anne" does not occur in "name: Ann", so the text route rejects the table.
    AnsweringClient fake(R"({"columns": ["name"], "rows": [["Anne"]]})");
    EXPECT_EQ(outcome(convertWithAI({.text = "name: Ann"}, Format::json, fake.selection(), fake.client)),
              "failed: AI output did not match the source");
}

TEST(ConvertWithAITest, asynchronousRouteReadsTheChosenProviderAndDeliversOnTheMainQueue)
{
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain(secrets);
    AnsweringClient fake(tableAnswer);
    ManualClock clock;
    ManualMainQueue queue(clock);
    const auto run = [&](ClipboardSnapshot snapshot) {
        std::optional<AIConversionResult> delivered;
        convertWithAI(std::move(snapshot), Format::markdown, settings, keychain, fake.client, queue,
                      [&](AIConversionResult result) { delivered = std::move(result); });
        // Delivery must wait for the queue even when the call fails at once, as it does for the
        // missing key.
        EXPECT_FALSE(delivered) << "delivered before the main queue ran";
        for (int i = 0; i < 500 && !delivered; ++i) {
            queue.runPending();
            if (!delivered)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return delivered ? outcome(*delivered) : std::string("not delivered");
    };

    // With Gemini chosen and no key stored for it, the call fails naming that provider.
    ASSERT_TRUE(settings.setValue(setting::aiProvider.key, std::string("gemini")).ok());
    EXPECT_EQ(run({.text = "name: Ann\nage: 31"}), "failed: No Google Gemini API key set");

    ASSERT_TRUE(settings.setValue(setting::aiProvider.key, std::string("anthropic")).ok());
    // A key stored under the provider's keychain account must reach the request as the x-api-key
    // header.
    secrets.put(keychainAccount(AIProvider::anthropic), "sk-stored");
    EXPECT_EQ(run({.text = "name: Ann\nage: 31"}), markdownTable);
    const std::vector<HTTPRequest> sent = fake.transport.requests(); // a copy: headers point into it
    ASSERT_EQ(sent.size(), 1u);
    const HTTPHeaders& headers = sent.front().headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(),
                        std::pair<std::string, std::string>("x-api-key", "sk-stored")),
              headers.end());
}

} // namespace
} // namespace brimla
