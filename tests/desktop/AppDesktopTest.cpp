// The real application, started as its own process on the session's display.

#include "base/Base64.h"
#include "desktop/RunningAppTest.h"
#include "support/DesktopSupport.h"
#include "support/FakeProviderServer.h"
#include "support/Files.h"
#include "support/LocalSocketClient.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

// How often the thread that reads Qt's X connection has been woken (the third field of its
// schedstat, time slices); none when the process has no such thread.
std::optional<long> xcbReaderWakeUps(qint64 pid)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "QXcbEventQueue")
            continue;
        long running = 0, waiting = 0, slices = -1;
        std::ifstream(task.path() / "schedstat") >> running >> waiting >> slices;
        if (slices >= 0)
            return slices;
    }
    return std::nullopt;
}

// Whether the process has a shared library of that name mapped.
bool mapsLibrary(qint64 pid, const std::string& name)
{
    return test::readFile("/proc/" + std::to_string(pid) + "/maps").find("/" + name) != std::string::npos;
}

using test::connectTo;

using AppDesktopTest = test::RunningAppTest;

TEST_F(AppDesktopTest, SetsAsideAnUnreadableStoreRecordsCopiesAndQuitsCleanly)
{
    test::writeFile(storeFolder / "clipboard.store", "this is no database, it is a shopping list");
    test::writeFile(storeFolder / "clipboard.store-wal", "wal");
    test::writeFile(storeFolder / "clipboard.store-shm", "shm");

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();

    // The old store and its companions are kept under one backup name, which the log names.
    std::string backup;
    for (const auto& entry : std::filesystem::directory_iterator(storeFolder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("backup-", 0) == 0 && name.size() > 16 &&
            name.substr(name.size() - 16) == "-clipboard.store")
            backup = name;
    }
    ASSERT_FALSE(backup.empty());
    EXPECT_TRUE(logged(*app, "History was reset on launch; the old store is " + backup))
        << app->standardError();
    EXPECT_EQ(test::readFile(storeFolder / backup), "this is no database, it is a shopping list");
    EXPECT_EQ(test::readFile(storeFolder / (backup + "-wal")), "wal");
    EXPECT_EQ(test::readFile(storeFolder / (backup + "-shm")), "shm");
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(waitUntil([&] { return logged(*app, "Tray icon shown after"); })) << app->standardError();

    // A copy in another client lands in the fresh store.
    ChildProcess xclip("xclip", {"-quiet", "-selection", "clipboard"});
    xclip.writeToInput("from another client");
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5));
    EXPECT_EQ(history()[0]["title"], "from another client");

    // A second launch hands over to the first and leaves.
    auto second = launch();
    EXPECT_EQ(second->waitForExit(10), 0);
    EXPECT_NE(second->standardError().find("already running"), std::string::npos);

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
    EXPECT_TRUE(logged(*app, "Stopped"));
}

TEST_F(AppDesktopTest, LeavesAStoreThatStaysBusyAsItWasAndSaysHistoryIsOff)
{
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const std::string store = (storeFolder / "clipboard.store").string();
    {
        auto first = launch();
        ASSERT_TRUE(waitUntil([&] { return logged(*first, "Started; history store"); }, 15));
        ChildProcess xclip("xclip", {"-quiet", "-selection", "clipboard"});
        xclip.writeToInput("recorded before");
        ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5));
        first->signal(SIGTERM);
        ASSERT_EQ(first->waitForExit(10), 0);
    }
    const std::string stored = test::readFile(store);

    // Another program keeps the store to itself for longer than the application waits.
    ChildProcess holder("sqlite3", {QString::fromStdString(store)});
    holder.writeToInput("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE held (x);\n", false);
    ASSERT_TRUE(waitUntil([&] { return test::runProcess({"sqlite3", store, "SELECT 1"}).exitStatus != 0; }));

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started without a history store"); }, 20))
        << app->standardError();
    EXPECT_TRUE(logged(*app, "History is off: the store is in use by another program"))
        << app->standardError();
    for (const auto& entry : std::filesystem::directory_iterator(storeFolder))
        EXPECT_NE(entry.path().filename().string().rfind("backup-", 0), 0u) << entry.path();
    EXPECT_TRUE(test::readFile(store) == stored) << "the store file changed";

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
    holder.writeToInput("ROLLBACK;\n.quit\n");
    ASSERT_TRUE(holder.waitForExit());
    EXPECT_EQ(history().size(), 1u); // the history is all there once the other program is done
}

// Without a settings file, the command-line tool and the application go by the same defaults: the
// history limit the tool reads is the one the application trims to.
TEST_F(AppDesktopTest, TrimsAFreshHistoryToTheLimitTheCommandLineToolReads)
{
    ASSERT_FALSE(std::filesystem::exists(home / "config"));
    const auto read =
        test::runProcess({"/usr/bin/env", "XDG_CONFIG_HOME=" + (home / "config").string(),
                          test::builtProgram("src/brimla"), "settings", "get", "maxHistoryItems"});
    ASSERT_EQ(read.exitStatus, 0) << read.err;
    ASSERT_EQ(read.out, "500\n");
    const std::size_t limit = 500;

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    std::string lines;
    for (std::size_t i = 1; i <= limit; ++i)
        lines += "filled " + std::to_string(i) + "\n";
    test::writeFile(home / "lines.txt", lines);
    const auto filled = brimla({"history", "add", "--lines", (home / "lines.txt").string()});
    ASSERT_EQ(filled.exitStatus, 0) << filled.err;

    ChildProcess xclip("xclip", {"-quiet", "-selection", "clipboard"});
    xclip.writeToInput("one copy too many");
    nlohmann::json items;
    EXPECT_TRUE(waitUntil(
        [&] {
            items = history();
            return !items.empty() && items[0]["title"] == "one copy too many" && items.size() == limit;
        },
        10))
        << items.size() << " items, the newest " << (items.empty() ? "none" : items[0]["title"].dump());
    EXPECT_EQ(items.back()["title"], "filled 2"); // the oldest went

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
}

TEST_F(AppDesktopTest, ReadsTheHTMLOfACopiedWebArchive)
{
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();

    // A web archive (an XML property list) and text, and no HTML flavour.
    const std::string html = "<p>From <b>the archive</b></p>";
    test::writeFile(home / "page.webarchive",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>WebMainResource</key><dict>"
                    "<key>WebResourceData</key><data>" +
                        base64::encode(bytesFromString(html)) +
                        "</data>"
                        "<key>WebResourceMIMEType</key><string>text/html</string>"
                        "<key>WebResourceTextEncodingName</key><string>UTF-8</string>"
                        "<key>WebResourceURL</key><string>https://example.org/</string>"
                        "</dict></dict></plist>\n");
    ChildProcess owner(
        test::testHelper("clipboard-owner"),
        {"--text", "From the archive", "--type",
         QString::fromStdString("com.apple.webarchive=" + (home / "page.webarchive").string())});
    ASSERT_TRUE(owner.waitForLine("ready")) << owner.standardError();
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5)) << app->standardError();
    const nlohmann::json item = history()[0];
    EXPECT_EQ(item["title"], "From the archive");
    EXPECT_EQ(item["flavors"], nlohmann::json::array({"text", "html"}));
    const auto shown = test::runProcess({test::builtProgram("src/brimla"), "--store",
                                         (storeFolder / "clipboard.store").string(), "history", "show",
                                         item["id"].get<std::string>(), "--flavor", "html"});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_EQ(shown.out, html);

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
}

// A desktop whose tray comes after the application (a panel still loading, or none yet): the
// application waits without asking the X server anything, and the tray's own announcement brings
// the icon into it. The session's display has a tray already, so this runs on an X server of its own.
TEST_F(AppDesktopTest, WaitsSilentlyForATrayThatComesLaterAndDocksInIt)
{
    ChildProcess xvfb("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    const auto displayNumber = xvfb.waitForLine("");
    ASSERT_TRUE(displayNumber && !displayNumber->empty()) << xvfb.standardError();
    const QString display = ":" + QString::fromStdString(*displayNumber);
    environment["DISPLAY"] = display;

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    EXPECT_FALSE(logged(*app, "Tray icon shown")) << app->standardError();

    // Over four clipboard polls, nothing reaches the application's X connection: no request is
    // answered, so nothing is being asked.
    test::spin(1.0);
    const auto before = xcbReaderWakeUps(app->pid());
    ASSERT_TRUE(before.has_value());
    test::spin(2.0);
    EXPECT_EQ(xcbReaderWakeUps(app->pid()), before) << app->standardError();
    EXPECT_FALSE(logged(*app, "Tray icon shown")) << app->standardError();

    ChildProcess trayer(
        "trayer",
        {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200", "--height", "24"},
        {{"DISPLAY", display}});
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Tray icon shown after"); }, 15)) << app->standardError();

    // The icon's window is docked in the tray's panel.
    const auto tree = test::runAndRead("xwininfo", {"-display", display, "-root", "-tree"});
    ASSERT_TRUE(tree.has_value());
    const std::size_t panel = tree->find("(\"panel\" \"trayer\")");
    ASSERT_NE(panel, std::string::npos) << *tree;
    const std::size_t panelEnd = tree->find("\n     0x", panel); // the next top-level window
    EXPECT_NE(tree->substr(panel, panelEnd - panel).find("(\"brimla-clipboard\""), std::string::npos)
        << *tree;
}

// The OCR, picker and selection-prompt shortcuts are registered at start-up and given back at exit;
// every shortcut's action can be asked for from outside, once per request, and the request fails
// without an instance.
TEST_F(AppDesktopTest, RegistersItsShortcutsAndRunsActionsAskedForFromOutside)
{
    const auto request = [&](const char* option) {
        ChildProcess client(QString::fromStdString(test::builtProgram("src/brimla-clipboard")), {option},
                            environment);
        const auto status = client.waitForExit(10);
        return std::make_pair(status, client.standardError());
    };
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t found = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };

    const auto [statusAlone, errorAlone] = request("--picker");
    EXPECT_EQ(statusAlone, 1);
    EXPECT_NE(errorAlone.find("Brimla Clipboard is not running."), std::string::npos) << errorAlone;

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    EXPECT_TRUE(logged(*app, "Registered hotkey id=1: \u2325\u2318O (keyCode=31, mods=2304)"))
        << app->standardError();
    EXPECT_TRUE(logged(*app, "Registered hotkey id=2: \u2325\u2318V (keyCode=9, mods=2304)"));
    EXPECT_TRUE(logged(*app, "Registered hotkey id=3: \u2325\u2318A (keyCode=0, mods=2304)"));

    // Escape goes to whichever window has the keyboard: each window is waited for before it.
    const auto escapeThePicker = [&](std::size_t shown) {
        EXPECT_TRUE(waitUntil([&] { return count(app->standardError(), "Picker on screen") == shown; }))
            << app->standardError();
        test::spin(0.3); // the panel takes the focus after its first paint
        ASSERT_TRUE(test::runAndRead("xdotool", {"key", "Escape"}));
    };
    const auto escapeTheOverlay = [&] {
        EXPECT_TRUE(waitUntil([&] { return test::screenSizedWindows(app->pid()) == 1; }))
            << app->standardError();
        ASSERT_TRUE(test::runAndRead("xdotool", {"key", "Escape"}));
        EXPECT_TRUE(waitUntil([&] { return test::screenSizedWindows(app->pid()) == 0; }));
    };
    EXPECT_EQ(request("--picker").first, 0);
    EXPECT_TRUE(waitUntil([&] { return logged(*app, "Showing the picker"); })) << app->standardError();
    escapeThePicker(1);
    // The picker's own shortcut opens it again.
    ASSERT_TRUE(test::runAndRead("xdotool", {"key", "ctrl+alt+v"}));
    EXPECT_TRUE(waitUntil([&] { return count(app->standardError(), "Showing the picker") == 2; }))
        << app->standardError();
    escapeThePicker(2);
    EXPECT_EQ(request("--capture").first, 0);
    EXPECT_TRUE(waitUntil([&] { return logged(*app, "Capture requested"); })) << app->standardError();
    escapeTheOverlay();
    EXPECT_EQ(request("--ask-selection").first, 0);
    EXPECT_TRUE(waitUntil([&] { return logged(*app, "Ask about selection requested"); }));
    // The real shortcut reaches the same action.
    ASSERT_TRUE(test::runAndRead("xdotool", {"key", "ctrl+alt+o"}));
    EXPECT_TRUE(waitUntil([&] { return count(app->standardError(), "Capture requested") == 2; }))
        << app->standardError();
    escapeTheOverlay();
    EXPECT_EQ(count(app->standardError(), "Showing the picker"), 2u);
    EXPECT_EQ(count(app->standardError(), "Capture requested"), 2u);

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
    // Its grabs went with it: another client may now take the picker's combination.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> refused(
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                      55, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
        &std::free);
    EXPECT_EQ(refused, nullptr);
    xcb_disconnect(other);
}

TEST_F(AppDesktopTest, KeepsRecordingAndAnsweringWhileItsSocketIsFloodedAndHeldOpen)
{
    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    std::string socketPath;
    for (const auto& entry : std::filesystem::directory_iterator(home / "runtime")) {
        if (entry.path().extension() == ".socket")
            socketPath = entry.path().string();
    }
    ASSERT_FALSE(socketPath.empty());

    // 200 connections that say nothing, and one that sends 10 MB without a line feed.
    std::vector<int> idle;
    for (int each = 0; each < 200; ++each)
        idle.push_back(connectTo(socketPath));
    EXPECT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    const int flooding = connectTo(socketPath);
    const std::string flood(10 * 1024 * 1024, 'x');
    std::size_t sent = 0;
    while (sent < flood.size()) {
        const ssize_t count = send(flooding, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    close(flooding);
    EXPECT_LT(sent, flood.size());

    ChildProcess xclip("xclip", {"-quiet", "-selection", "clipboard"});
    xclip.writeToInput("copied while the socket was flooded");
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5));
    EXPECT_EQ(history()[0]["title"], "copied while the socket was flooded");

    ChildProcess client(QString::fromStdString(test::builtProgram("src/brimla-clipboard")), {"--history"},
                        environment);
    EXPECT_EQ(client.waitForExit(10), 0) << client.standardError();
    EXPECT_TRUE(waitUntil([&] { return logged(*app, "Showing the history window"); }))
        << app->standardError();

    // The silent ones are let go.
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::all_of(idle.begin(), idle.end(), [](int fd) {
                char byte;
                return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
            });
        },
        15));
    for (const int fd : idle)
        close(fd);

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
}

// libcurl, libsecret and their chains of TLS, Kerberos and GIO libraries, libxml2 and stb stay out
// of the process until they are needed; the first AI action loads libcurl and libsecret, reads the
// key from the keyring and asks the model.
TEST_F(AppDesktopTest, LoadsTheNetworkAndKeyringLibrariesOnlyWhenNeeded)
{
    if (!test::insideTestSession())
        FAIL() << "run inside scripts/desktop-session.sh, never against a real keyring";
    test::FakeProviderServer provider;
    const nlohmann::json answer{
        {"content",
         {{{"type", "text"}, {"text", R"({"columns": ["city", "people"], "rows": [["Oslo", "700000"]]})"}}}},
        {"stop_reason", "end_turn"}};
    provider.setReply({200, answer.dump()});
    const auto stored =
        test::runProcess({test::builtProgram("src/brimla"), "ai", "key", "set", "anthropic"}, "sk-lazy\n");
    ASSERT_EQ(stored.exitStatus, 0) << stored.err;
    environment["BRIMLA_ANTHROPIC_BASE_URL"] = QString::fromStdString(provider.baseURL());
    environment["no_proxy"] = "*";

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    ChildProcess xclip("xclip", {"-quiet", "-selection", "clipboard"});
    xclip.writeToInput("Oslo has 700000 people");
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5));
    // Idle with a history: nothing has read HTML, prepared a picture or asked a model yet.
    for (const char* library : {"libcurl.so", "libgnutls.so", "libsecret-1.so", "libgio-2.0.so",
                                "libQt6Network.so", "libgssapi_krb5.so", "libxml2.so", "libstb.so"})
        EXPECT_FALSE(mapsLibrary(app->pid(), library)) << library;

    ASSERT_TRUE(test::runAndRead("xdotool", {"key", "ctrl+alt+v"}));
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Picker on screen"); })) << app->standardError();
    // The base URL from the environment is checked with libcurl's parser as the picker starts;
    // the keyring is not read before an action needs a key.
    for (const char* library : {"libsecret-1.so", "libgio-2.0.so", "libQt6Network.so"})
        EXPECT_FALSE(mapsLibrary(app->pid(), library)) << library;

    test::spin(0.3); // the panel has the keyboard
    ASSERT_TRUE(test::runAndRead("xdotool", {"key", "alt+j"}));
    ASSERT_TRUE(waitUntil([&] { return provider.requests().size() == 1; }, 10)) << app->standardError();
    EXPECT_EQ(provider.requests()[0].header("x-api-key"), "sk-lazy");
    EXPECT_TRUE(mapsLibrary(app->pid(), "libcurl.so"));
    EXPECT_TRUE(mapsLibrary(app->pid(), "libsecret-1.so"));

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
    test::runProcess({test::builtProgram("src/brimla"), "ai", "key", "clear", "anthropic"});
}

} // namespace
} // namespace brimla
