// Ask AI about the selection on a real X display: text selected in a window of another process,
// the shortcut pressed with xdotool, a provider stand-in on 127.0.0.1 answering, and the answer
// pasted in the selection's place.

#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/x11/QtAccessibility.h"
#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/QtPasteboard.h"
#include "adapters/x11/X11HotkeyService.h"
#include "adapters/x11/X11Workspace.h"
#include "adapters/x11/XKBKeyboardLayout.h"
#include "adapters/x11/XTestKeyEventPoster.h"
#include "ai/AIClient.h"
#include "ai/CurlHTTPTransport.h"
#include "ai/Keychain.h"
#include "base/ApplicationID.h"
#include "base/Clock.h"
#include "base/TaskRunner.h"
#include "history/ClipboardMonitor.h"
#include "history/HistoryStore.h"
#include "overlay/HUDController.h"
#include "paste/FrontAppPaster.h"
#include "selection/SelectionPromptController.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"
#include "support/DesktopSupport.h"
#include "support/FakeProviderServer.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestSession.h"
#include "ui/HUDWindow.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

using test::ChildProcess;
using test::runAndRead;
using test::waitUntil;

void xdotool(const QStringList& arguments)
{
    ASSERT_TRUE(runAndRead("xdotool", arguments)) << arguments.join(' ').toStdString();
}

std::optional<std::string> selection(const char* name, const char* target = "UTF8_STRING")
{
    return runAndRead("xclip", {"-o", "-selection", name, "-t", target});
}

test::FakeProviderServer::Reply anthropicAnswer(const std::string& text)
{
    const nlohmann::json body{{"content", {{{"type", "text"}, {"text", text}}}}, {"stop_reason", "end_turn"}};
    return {200, body.dump()};
}

// The selected texts the provider was sent, in order.
std::vector<std::string> sentTexts(const test::FakeProviderServer& provider)
{
    std::vector<std::string> texts;
    for (const auto& request : provider.requests())
        texts.push_back(nlohmann::json::parse(request.body)["messages"][0]["content"][0]["text"]);
    return texts;
}

// Shows every message on screen and keeps its text.
class RecordingHUD final : public HUD {
public:
    explicit RecordingHUD(HUD& screen) : m_screen(screen) {}
    void show(const std::string& message, HUDStyle style) override
    {
        messages.push_back(message);
        m_screen.show(message, style);
    }
    bool shown(const std::string& message) const
    {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    std::vector<std::string> messages;

private:
    HUD& m_screen;
};

class SelectionPromptDesktopTest : public ::testing::Test {
protected:
    SelectionPromptDesktopTest()
    {
        store = HistoryStore::open(dir / "clipboard.store").value();
        monitor.setStore(store.get());
        monitor.start();
        secrets.put("anthropicAPIKey", "sk-test");
        hotkey.onTrigger = [this] { controller.trigger(); };
        hotkey.registerHotkey();
        EXPECT_TRUE(hotkey.isRegistered()) << hotkey.registrationError().value_or("");
    }

    std::vector<ClipboardItem> history()
    {
        FetchDescriptor newest;
        newest.newestFirst = true;
        return store->fetch(newest).value();
    }
    std::vector<std::string> historyTexts()
    {
        std::vector<std::string> texts;
        for (const ClipboardItem& item : history())
            texts.push_back(item.textContent.value_or("<image>"));
        return texts;
    }
    // Selects everything in the window in front, which makes it the owner of PRIMARY.
    void selectAll(const std::string& expected)
    {
        xdotool({"key", "ctrl+a"});
        ASSERT_TRUE(waitUntil([&] { return selection("primary") == expected; }));
    }

    test::TempDir dir;
    test::FakeProviderServer provider;
    SystemClock clock;
    QtMainQueue queue;
    QtPasteboard pasteboard;
    X11Workspace workspace{queue, applicationID};
    XTestKeyEventPoster keys{workspace};
    QtAccessibility accessibility{workspace};
    HUDWindow hudWindow;
    HUDController hudController{queue, hudWindow};
    RecordingHUD hud{hudController};
    FrontAppPaster paster{workspace, keys, queue, hud};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    CurlHTTPTransport transport;
    AIClient aiClient{transport, AIEndpoints::allAt(provider.baseURL())};
    WorkerTaskRunner aiWork{aiClient.workers(), queue};
    std::unique_ptr<HistoryStore> store;
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
    SelectionPromptController controller{{pasteboard, accessibility, workspace, keys, queue, hud, paster,
                                          settings, keychain, aiClient, aiWork},
                                         &monitor};
    X11HotkeyService hotkeys;
    XKBKeyboardLayout layout;
    HotkeyManager hotkey{{hotkeys, layout, queue}, HotkeyManager::selectionID, [this] {
                             return ShortcutStore::load(settings, setting::selectionShortcut);
                         }};
};

TEST_F(SelectionPromptDesktopTest, TheAnswerReplacesTheSelectionFormattedOrAsTheSourceAskedFor)
{
    test::PasteTarget notes =
        test::startPasteTarget(workspace, dir.path(), "Notes", {"--rich", "--text", "List two fruits"});
    const std::filesystem::path notesHTML = notes.output.string() + ".html";
    provider.setReply(anthropicAnswer("1. Apples\n2. Pears"));
    selectAll("List two fruits");
    xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(waitUntil([&] { return test::readFile(notes.output) == "Apples\nPears"; }, 10))
        << test::readFile(notes.output);
    EXPECT_EQ(sentTexts(provider), std::vector<std::string>{"List two fruits"});
    EXPECT_TRUE(hud.shown("AI \u2192 rich text"));
    // A list arrived, not its Markdown.
    const std::string html = test::readFile(notesHTML);
    EXPECT_NE(html.find("<li"), std::string::npos) << html;
    EXPECT_EQ(html.find("1. Apples"), std::string::npos) << html;
    // The selection was read, not copied: the answer is the only thing the history gained.
    EXPECT_TRUE(waitUntil([&] { return history().size() == 1; }));
    EXPECT_FALSE(controller.isRunning());

    // An instruction that asks for Markdown gets its source, in a fresh window of its own.
    test::PasteTarget draft = test::startPasteTarget(workspace, dir.path(), "Draft",
                                                     {"--rich", "--text", "markdown: two fruits as a list"});
    provider.setReply(anthropicAnswer("- Apples\n- Pears"));
    selectAll("markdown: two fruits as a list");
    xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(waitUntil([&] { return test::readFile(draft.output) == "- Apples\n- Pears"; }, 10))
        << test::readFile(draft.output);
    EXPECT_TRUE(hud.shown("AI \u2192 text"));
    EXPECT_EQ(test::readFile(draft.output.string() + ".html").find("<li"), std::string::npos);
    EXPECT_EQ(sentTexts(provider).back(), "markdown: two fruits as a list");
}

TEST_F(SelectionPromptDesktopTest, APressWhileTheModelIsAnsweringOnlySaysItIsStillWorking)
{
    test::PasteTarget target =
        test::startPasteTarget(workspace, dir.path(), "Target", {"--text", "Summarise this"});
    provider.stall();
    selectAll("Summarise this");
    xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(waitUntil([&] { return provider.requests().size() == 1; }));
    xdotool({"key", "ctrl+alt+a"});
    EXPECT_TRUE(waitUntil([&] { return hud.shown("Still working on the last selection\u2026"); }));
    test::spin(0.3);
    EXPECT_EQ(provider.requests().size(), 1u);
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(test::readFile(target.output), "Summarise this");
}

// Nothing is selected in the window in front, which ignores the copy keys; PRIMARY holds text
// another application selected. The clipboard, offered by a third process in three types, is left
// with that process, byte for byte, and the history gains nothing.
TEST_F(SelectionPromptDesktopTest, NothingSelectedLeavesTheClipboardAsItWasInEveryType)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x86, 0xC1));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    test::writeFile(dir / "picture.png", png.toStdString());
    const std::string html = "<p>Kept <b>as it was</b></p>";
    ChildProcess owner(test::testHelper("clipboard-owner"),
                       {"--text", "Kept as it was", "--data", QString::fromStdString("text/html=" + html),
                        "--type", QString::fromStdString("image/png=" + (dir / "picture.png").string())});
    ASSERT_TRUE(owner.waitForLine("ready")) << owner.standardError();
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }));
    ChildProcess elsewhere("xclip", {"-quiet", "-selection", "primary"});
    elsewhere.writeToInput("selected in another application");
    ASSERT_TRUE(waitUntil([&] { return selection("primary") == "selected in another application"; }));
    test::PasteTarget target = test::startPasteTarget(workspace, dir.path(), "Empty");

    xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(waitUntil([&] { return hud.shown("Select some text first"); }));
    EXPECT_FALSE(controller.isRunning());
    // Nothing was copied, so nothing was put back: the clipboard is still the other process's.
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_EQ(selection("clipboard"), "Kept as it was");
    EXPECT_EQ(selection("clipboard", "text/html"), html);
    EXPECT_EQ(selection("clipboard", "image/png"), png.toStdString());
    test::spin(1.1); // two clipboard polls
    EXPECT_EQ(history().size(), 1u);
    EXPECT_TRUE(provider.requests().empty());
    EXPECT_EQ(test::readFile(target.output), "");
}

// The clipboard's owner lists its types and never sends them: read in full it cannot be, so the
// copy keys are never pressed and the clipboard stays that owner's.
TEST_F(SelectionPromptDesktopTest, AClipboardTooSlowToReadIsLeftWithItsOwner)
{
    ChildProcess owner(test::testHelper("hostile-owner"), {"silent-data", "--targets", "3"});
    ASSERT_TRUE(owner.waitForLine("owning")) << owner.standardError();
    test::PasteTarget target =
        test::startPasteTarget(workspace, dir.path(), "Target", {"--text", "make it shout"});
    selectAll("make it shout");
    ChildProcess elsewhere("xclip", {"-quiet", "-selection", "primary"});
    elsewhere.writeToInput("selected in another application");
    ASSERT_TRUE(waitUntil([&] { return selection("primary") == "selected in another application"; }));

    xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(waitUntil([&] { return hud.shown("The clipboard is too slow to read; try again"); }));
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_TRUE(provider.requests().empty());
    EXPECT_EQ(test::readFile(target.output), "make it shout");
}

// The window in front has text selected, but PRIMARY went to another application since: the copy
// keys fetch the selection, posted while the user still holds the shortcut. Neither the copy nor
// the clipboard put back becomes a history item; the answer does.
TEST_F(SelectionPromptDesktopTest, ACopyFetchesTheSelectionWhenPrimaryBelongsElsewhere)
{
    ChildProcess before("xclip", {"-quiet", "-selection", "clipboard"});
    before.writeToInput("copied before");
    ASSERT_TRUE(waitUntil([&] { return historyTexts() == std::vector<std::string>{"copied before"}; }));
    const SystemTime copiedAt = history()[0].createdAt;
    test::PasteTarget target =
        test::startPasteTarget(workspace, dir.path(), "Target", {"--text", "make it shout"});
    selectAll("make it shout");
    ChildProcess elsewhere("xclip", {"-quiet", "-selection", "primary"});
    elsewhere.writeToInput("selected in another application");
    ASSERT_TRUE(waitUntil([&] { return selection("primary") == "selected in another application"; }));
    provider.setReply(anthropicAnswer("MAKE IT SHOUT"));

    xdotool({"keydown", "ctrl+alt+a"});
    const bool replaced = waitUntil([&] { return test::readFile(target.output) == "MAKE IT SHOUT"; }, 10);
    xdotool({"keyup", "a"});
    xdotool({"keyup", "ctrl+alt"});
    ASSERT_TRUE(replaced) << test::readFile(target.output);
    EXPECT_EQ(sentTexts(provider), std::vector<std::string>{"make it shout"});
    test::spin(1.1);
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"MAKE IT SHOUT", "copied before"}));
    EXPECT_EQ(history().back().createdAt, copiedAt);
}

// The application itself, asked from outside, with the key stored in the session's Secret Service.
TEST(SelectionPromptAppDesktopTest, TheApplicationAsksWithTheKeyFromTheSecretService)
{
    if (!test::insideTestSession())
        GTEST_SKIP() << "needs the keyring of scripts/desktop-session.sh";
    test::TempDir home;
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    test::FakeProviderServer provider;
    provider.setReply(anthropicAnswer("Bonjour"));
    const std::map<QString, QString> environment{
        {"HOME", QString::fromStdString(home.path().string())},
        {"XDG_DATA_HOME", QString::fromStdString((home / "data").string())},
        {"XDG_CONFIG_HOME", QString::fromStdString((home / "config").string())},
        {"XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string())},
        {"BRIMLA_ANTHROPIC_BASE_URL", QString::fromStdString(provider.baseURL())},
        {"BRIMLA_LOG_STDERR", "1"},
    };
    const std::string brimla = test::builtProgram("src/brimla");
    ASSERT_EQ(test::runProcess({brimla, "ai", "key", "set", "anthropic"}, "sk-from-the-keyring\n").exitStatus,
              0);
    struct ClearKey {
        std::string brimla;
        ~ClearKey() { test::runProcess({brimla, "ai", "key", "clear", "anthropic"}); }
    } clearKey{brimla};

    QtMainQueue queue;
    X11Workspace workspace{queue, applicationID};
    ChildProcess app(QString::fromStdString(test::builtProgram("src/brimla-clipboard")), {}, environment);
    ASSERT_TRUE(waitUntil([&] { return app.standardError().find("Started;") != std::string::npos; }, 15))
        << app.standardError();
    test::PasteTarget target =
        test::startPasteTarget(workspace, home.path(), "Target", {"--text", "Hello in French"});
    xdotool({"key", "ctrl+a"});
    ASSERT_TRUE(waitUntil([&] { return selection("primary") == "Hello in French"; }));
    ChildProcess client(QString::fromStdString(test::builtProgram("src/brimla-clipboard")),
                        {"--ask-selection"}, environment);
    EXPECT_EQ(client.waitForExit(10), 0);
    EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output) == "Bonjour"; }, 10))
        << test::readFile(target.output) << app.standardError();
    ASSERT_EQ(provider.requests().size(), 1u);
    EXPECT_EQ(provider.requests()[0].header("x-api-key"), "sk-from-the-keyring");
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(10), 0);
}

} // namespace
} // namespace brimla
