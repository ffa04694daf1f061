#include "selection/SelectionPromptController.h"

#include "adapters/fake/FakeAccessibility.h"
#include "platform/SettingKeys.h"
#include "support/CapturingLogSink.h"
#include "support/PickerTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

namespace type = pasteboard_type;
using Flavours = FakePasteboard::Flavours;
using Message = FakeHUD::Message;
using test::ManualTaskRunner;

const KeyChord commandC{key_code::c, modifier_flag::command};
const KeyChord commandV{key_code::v, modifier_flag::command};

class SelectionPromptTest : public ::testing::Test {
protected:
    SelectionPromptTest()
    {
        registerSettingDefaults(settings);
        store = HistoryStore::open(home / "clipboard.store").value();
        monitor.setStore(store.get());
        workspace.bringToFront(editor);
        queue.runPending();
        monitor.start();
        secrets.put("anthropicAPIKey", "sk-test");
        answer("Fine.");
    }

    void answer(const std::string& text)
    {
        const nlohmann::json body{{"content", {{{"type", "text"}, {"text", text}}}},
                                  {"stop_reason", "end_turn"}};
        transport.setReply(test::jsonResponse(200, body.dump()));
    }
    // Runs the key read, the copy's polls, the request and what they post, and lets the paste's
    // delays and a clipboard poll pass.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            runner.runAll();
            queue.advance(0.5);
        }
    }
    // Runs the key read: what trigger() left on the runner.
    void readKey()
    {
        runner.runAll();
        queue.runPending();
    }
    std::vector<std::string> historyTexts()
    {
        FetchDescriptor newest;
        newest.newestFirst = true;
        std::vector<std::string> texts;
        for (const ClipboardItem& item : store->fetch(newest).value())
            texts.push_back(item.textContent.value_or("<image>"));
        return texts;
    }
    nlohmann::json lastRequestBody() const
    {
        const auto requests = transport.requests();
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }
    const std::vector<Message>& messages() const { return hud.messages(); }

    test::TempDir home;
    ManualClock clock;
    ManualMainQueue queue{clock};
    FakePasteboard pasteboard;
    FakeAccessibility accessibility;
    FakeWorkspace workspace{queue};
    FakeKeyEventPoster keys;
    FakeHUD hud;
    FrontAppPaster paster{workspace, keys, queue, hud};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    test::RecordingHTTPTransport transport;
    AIClient aiClient{transport, AIEndpoints::allAt("http://127.0.0.1:9")};
    ManualTaskRunner runner{queue};
    std::unique_ptr<HistoryStore> store;
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
    SelectionPromptController controller{{pasteboard, accessibility, workspace, keys, queue, hud, paster,
                                          settings, keychain, aiClient, runner},
                                         &monitor};
    std::shared_ptr<FakeRunningApplication> editor =
        workspace.makeApplication({"org.gnome.TextEditor", "Text Editor", 42, ActivationPolicy::regular});
    std::shared_ptr<FakeRunningApplication> browser =
        workspace.makeApplication({"firefox", "Firefox", 43, ActivationPolicy::regular});
};

TEST_F(SelectionPromptTest, TheAnswerReplacesTheSelectionFormattedOrPlain)
{
    struct Case {
        const char* selection;
        const char* answer;
        bool rich;
        const char* pasted; // the plain answer as pasted, or a piece of the rich text's HTML
    };
    const Case cases[] = {
        {"List two fruits", "1. Apples\n2. Pears", true, "<ol"},
        // Asked for Markdown: its source, though it looks like Markdown.
        {"markdown\n- apples\n- pears", "- apples\n- pears", false, "- apples\n- pears"},
        {"Describe the weather", "It is sunny. It is warm.", false, "It is sunny. It is warm."},
        // A fence around the whole answer goes before the tests and the paste.
        {"Say it boldly", "```markdown\nSay **it**\n```\n", true, "<strong>it</strong>"},
        {"markdown in a fence", "```\n**kept as source**\n```", false, "**kept as source**"},
    };
    std::size_t recorded = historyTexts().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        hud = FakeHUD();
        accessibility.setSelectedText(c.selection);
        answer(c.answer);
        const std::size_t chordsBefore = keys.postedChords().size();
        controller.trigger();
        EXPECT_TRUE(controller.isRunning());
        settle();
        EXPECT_FALSE(controller.isRunning());
        EXPECT_EQ(messages(),
                  (std::vector<Message>{{"Asking Anthropic\u2026", false, false},
                                        {c.rich ? "AI \u2192 rich text" : "AI \u2192 text", false, true}}));
        if (c.rich) {
            EXPECT_EQ(pasteboard.types(),
                      (std::vector<std::string>{std::string(type::rtf), std::string(type::html),
                                                std::string(type::string)}));
            EXPECT_NE(pasteboard.string(type::html).value_or("").find(c.pasted), std::string::npos)
                << pasteboard.string(type::html).value_or("");
        } else {
            EXPECT_EQ(pasteboard.contents(),
                      (Flavours{{std::string(type::string), bytesFromString(c.pasted)}}));
        }
        // Pasted by a ⌘V alone: the selection came from the front application, not from a copy.
        EXPECT_EQ(std::vector<KeyChord>(keys.postedChords().begin() + static_cast<long>(chordsBefore),
                                        keys.postedChords().end()),
                  std::vector<KeyChord>{commandV});
        // The answer is a copy like any other, recorded by the monitor.
        EXPECT_EQ(historyTexts().size(), ++recorded);
    }
}

TEST_F(SelectionPromptTest, TheRequestCarriesTheSelectionAsItIsAndTheAnswerGoesWhereItCameFrom)
{
    const std::string prompt =
        "You are a text tool inside a clipboard utility. The user's message is an instruction, sometimes "
        "followed by the content it applies to. Do exactly what it says and output ONLY the result: no "
        "preamble, no explanation, no closing remark, no code fence around the whole answer. When the result "
        "has structure (a list, headings, a table, a horizontal rule), write it in GitHub-flavored Markdown. "
        "When the instruction asks for a specific format (Markdown, JSON, CSV, HTML, YAML, code), output "
        "that "
        "format's source text and nothing else. Keep the content's language unless told to translate.";
    ASSERT_EQ(prompt.size(), 583u);
    accessibility.setSelectedText("  Translate: god morgen\n");
    controller.trigger();
    // The user moves on to another application while the model answers.
    workspace.bringToFront(browser);
    settle();

    const auto requests = transport.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].timeout, 60.0);
    const nlohmann::json body = lastRequestBody();
    EXPECT_EQ(body["system"], prompt);
    EXPECT_EQ(body["model"], "claude-haiku-4-5");
    EXPECT_EQ(body["max_tokens"], 8192);
    EXPECT_EQ(body["messages"], nlohmann::json::parse(R"([{"role": "user", "content":
                                    [{"type": "text", "text": "  Translate: god morgen\n"}]}])"));
    EXPECT_EQ(controller.request("x", "m"),
              (AIRequest{prompt, {AIContentBlock::text("x")}, "m", 8192, 60.0}));
    // Pasted into the editor, which was in front when the shortcut was pressed.
    EXPECT_EQ(editor->activationRequests(), 1);
    EXPECT_EQ(browser->activationRequests(), 0);
    EXPECT_EQ(keys.postedChords(), std::vector<KeyChord>{commandV});
}

TEST_F(SelectionPromptTest, WithoutAKeyNothingIsCopiedOrSentAndTheKeyIsReadOffTheMainThread)
{
    ASSERT_TRUE(settings.setValue("aiProvider", std::string("gemini")));
    accessibility.setSelectedText("List two fruits");
    controller.trigger();
    EXPECT_EQ(secrets.lookupCount(), 0); // the key is read on the runner, not in trigger()
    settle();
    EXPECT_EQ(secrets.lookupCount(), 1);
    EXPECT_EQ(messages(), (std::vector<Message>{{"Add your Google Gemini API key in Settings", true, true}}));
    EXPECT_TRUE(transport.requests().empty());
    EXPECT_TRUE(keys.postedChords().empty());
    EXPECT_FALSE(controller.isRunning());

    // The missing key was not remembered.
    secrets.put("geminiAPIKey", "g-key");
    controller.trigger();
    settle();
    EXPECT_EQ(transport.requests().size(), 1u);
}

TEST_F(SelectionPromptTest, APressWhileARunIsUnderwayOnlySaysSo)
{
    accessibility.setSelectedText("List two fruits");
    controller.trigger();
    controller.trigger(); // while the key is read
    readKey();
    controller.trigger(); // while the model answers
    const Message stillWorking{"Still working on the last selection\u2026", true, true};
    EXPECT_EQ(messages(),
              (std::vector<Message>{stillWorking, {"Asking Anthropic\u2026", false, false}, stillWorking}));
    settle();
    EXPECT_EQ(transport.requests().size(), 1u);
    EXPECT_EQ(keys.postedChords(), std::vector<KeyChord>{commandV});

    // Once the answer is pasted, the next press is a new run.
    controller.trigger();
    settle();
    EXPECT_EQ(transport.requests().size(), 2u);
}

TEST_F(SelectionPromptTest, TheCopyFallbackTakesTheCopiedTextAndPutsTheClipboardBackUnrecorded)
{
    const std::vector<Flavours> before{
        {{std::string(type::string), bytesFromString("old text")},
         {std::string(type::html), bytesFromString("<b>old</b> text")},
         {std::string(type::png), Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}}},
        {{"text/uri-list", bytesFromString("file:///tmp/a.txt")}},
    };
    pasteboard.writeItemsFromOtherApp(before);
    queue.advance(0.5);
    const std::vector<std::string> history = historyTexts();
    // Blank text from the application counts as none.
    accessibility.setSelectedText(" \n\t");
    keys.setOnChord([&](const KeyChord& chord) {
        if (chord == commandC)
            pasteboard.writeTextFromOtherApp("Shorten: a rather long sentence");
    });
    controller.trigger();
    readKey();
    EXPECT_EQ(keys.postedChords(), std::vector<KeyChord>{commandC});
    EXPECT_TRUE(monitor.suppressNextChange);
    queue.advance(SelectionPromptController::copyPollInterval);
    EXPECT_EQ(pasteboard.items(), before);
    EXPECT_FALSE(monitor.suppressNextChange);
    queue.advance(1.0); // two clipboard polls: neither the copy nor the restore is recorded
    EXPECT_EQ(historyTexts(), history);

    settle();
    ASSERT_EQ(transport.requests().size(), 1u);
    EXPECT_EQ(lastRequestBody()["messages"][0]["content"][0]["text"], "Shorten: a rather long sentence");
    EXPECT_EQ(pasteboard.string(type::string), "Fine.");
    EXPECT_EQ(keys.postedChords(), (std::vector<KeyChord>{commandC, commandV}));
}

TEST_F(SelectionPromptTest, NothingSelectedAndACopyThatNeverComesLeaveTheClipboardAsItWas)
{
    const Flavours before{{std::string(type::string), bytesFromString("old text")},
                          {std::string(type::html), bytesFromString("<b>old</b> text")},
                          {std::string(type::png), Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}},
                          {"application/x-unreadable", bytesFromString("lost")}};
    pasteboard.writeFromOtherApp(before);
    pasteboard.setUnreadableType("application/x-unreadable");
    queue.advance(0.5);
    const std::vector<std::string> history = historyTexts();
    const long changesBefore = pasteboard.changeCount();
    controller.trigger();
    readKey();
    EXPECT_EQ(keys.postedChords(), std::vector<KeyChord>{commandC});
    // Twelve polls, 30 ms apart.
    queue.advance(0.355);
    EXPECT_TRUE(messages().empty());
    queue.advance(0.01);
    EXPECT_EQ(messages(), (std::vector<Message>{{"Select some text first", true, true}}));
    EXPECT_FALSE(controller.isRunning());
    // Nothing was copied, so nothing was put back: even the type that could not be read is there.
    EXPECT_EQ(pasteboard.contents(), before);
    EXPECT_EQ(pasteboard.changeCount(), changesBefore);
    settle();
    EXPECT_EQ(historyTexts(), history);
    EXPECT_TRUE(transport.requests().empty());

    // A copy of only blanks is no selection either.
    keys.setOnChord([&](const KeyChord&) { pasteboard.writeTextFromOtherApp("  \n "); });
    controller.trigger();
    settle();
    EXPECT_EQ(messages().back(), (Message{"Select some text first", true, true}));
    EXPECT_TRUE(transport.requests().empty());
}

// The user copies something else between the synthetic copy and its poll: that newer copy is
// neither overwritten by the snapshot nor kept out of the history.
TEST_F(SelectionPromptTest, ANewerCopyOfTheUsersIsNeverOverwritten)
{
    pasteboard.writeTextFromOtherApp("old text");
    queue.advance(0.5);
    keys.setOnChord([&](const KeyChord& chord) {
        if (chord != commandC)
            return;
        pasteboard.writeTextFromOtherApp("Shorten: a rather long sentence");
        pasteboard.writeTextFromOtherApp("the user's newer copy");
    });
    controller.trigger();
    readKey();
    queue.advance(SelectionPromptController::copyPollInterval);
    EXPECT_EQ(pasteboard.string(type::string), "the user's newer copy");
    queue.advance(1.0);
    const std::vector<std::string> history = historyTexts();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front(), "the user's newer copy");
}

// The clipboard's owner is too slow to read in full: copying over it would lose it, so nothing is
// copied and the run ends with a message.
TEST_F(SelectionPromptTest, AClipboardTooSlowToReadIsNeverCopiedOver)
{
    pasteboard.writeTextFromOtherApp("old text");
    pasteboard.setItemsTooSlow(true);
    const long changesBefore = pasteboard.changeCount();
    controller.trigger();
    readKey();
    EXPECT_TRUE(keys.postedChords().empty());
    EXPECT_EQ(messages(),
              (std::vector<Message>{{"The clipboard is too slow to read; try again", true, true}}));
    EXPECT_FALSE(controller.isRunning());
    settle();
    EXPECT_EQ(pasteboard.changeCount(), changesBefore);
    EXPECT_EQ(pasteboard.string(type::string), "old text");
    EXPECT_TRUE(transport.requests().empty());
}

TEST_F(SelectionPromptTest, FailuresAreShownLoggedAndEndTheRun)
{
    struct Case {
        HTTPResponse reply;
        const char* description;
    };
    const Case cases[] = {
        {test::jsonResponse(401, R"({"error": {"message": "invalid x-api-key"}})"),
         "HTTP 401: invalid x-api-key"},
        {test::jsonResponse(200, nlohmann::json{{"content", {{{"type", "text"}, {"text", "```\n```"}}}},
                                                {"stop_reason", "end_turn"}}
                                     .dump()),
         "Empty response"},
    };
    accessibility.setSelectedText("List two fruits");
    pasteboard.writeTextFromOtherApp("unchanged");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        test::CapturingLogSink log;
        hud = FakeHUD();
        transport.setReply(c.reply);
        controller.trigger();
        settle();
        EXPECT_EQ(messages().back(), (Message{std::string("AI failed: ") + c.description, true, true}));
        EXPECT_TRUE(log.contains("Selection", std::string("Selection prompt failed: ") + c.description));
        EXPECT_FALSE(controller.isRunning());
        EXPECT_EQ(pasteboard.string(type::string), "unchanged");
        EXPECT_TRUE(keys.postedChords().empty());
    }
}

} // namespace
} // namespace brimla
