// The clipboard monitor and write-back against the real X clipboard, with other X clients
// (xclip, a small owner program, xterm) on the other side.

#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/x11/QtAccessibility.h"
#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/QtPasteboard.h"
#include "adapters/x11/X11Workspace.h"
#include "base/ApplicationID.h"
#include "base/Clock.h"
#include "history/ClipboardMonitor.h"
#include "history/ClipboardSnapshot.h"
#include "history/HistoryStore.h"
#include "paste/ClipboardWriteBack.h"
#include "support/DesktopSupport.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::ChildProcess;
using test::PasteTarget;
using test::runAndRead;
using test::startPasteTarget;
using test::waitUntil;

class PasteboardDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = HistoryStore::open(dir / "clipboard.store");
        ASSERT_TRUE(opened) << opened.error().description;
        store = std::move(opened).value();
        monitor.setStore(store.get());
        monitor.start();
    }

    std::vector<ClipboardItem> history()
    {
        FetchDescriptor newest;
        newest.newestFirst = true;
        return store->fetch(newest).value();
    }

    // Copies text with xclip, which keeps the selection until another client takes it, and waits
    // until the server has it.
    std::unique_ptr<ChildProcess> xclipCopy(const std::string& text, const char* selection = "clipboard")
    {
        auto xclip = std::make_unique<ChildProcess>("xclip", QStringList{"-quiet", "-selection", selection});
        xclip->writeToInput(text);
        EXPECT_TRUE(waitUntil([&] { return runAndRead("xclip", {"-o", "-selection", selection}) == text; }));
        return xclip;
    }

    // An owner of the clipboard with several flavours at once.
    std::unique_ptr<ChildProcess> ownerCopy(const QStringList& arguments)
    {
        auto owner = std::make_unique<ChildProcess>(test::testHelper("clipboard-owner"), arguments);
        EXPECT_TRUE(owner->waitForLine("ready")) << owner->standardError();
        return owner;
    }

    // Waits until the clipboard has changed since `before` and the monitor has dealt with its
    // latest change, whether it recorded it or not.
    bool monitorHasSeenAChangeSince(long before)
    {
        return waitUntil([&] {
            const long now = pasteboard.changeCount();
            return now != before && monitor.lastChangeCount() == now;
        });
    }

    test::TempDir dir;
    std::unique_ptr<HistoryStore> store;
    QtMainQueue queue;
    SystemClock clock;
    QtPasteboard pasteboard;
    X11Workspace workspace{queue, applicationID};
    MemoryUserSettings settings;
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
};

TEST_F(PasteboardDesktopTest, RecordsACopyOfText)
{
    const long before = pasteboard.changeCount();
    auto xclip = xclipCopy("Copied with xclip, blåbær");
    ASSERT_TRUE(monitorHasSeenAChangeSince(before));
    const auto items = history();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].textContent, "Copied with xclip, blåbær");
    EXPECT_FALSE(items[0].rtfData || items[0].htmlData || items[0].imageData);
}

TEST_F(PasteboardDesktopTest, RecordsTextWithItsHTMLAndRTFFlavours)
{
    const long first = pasteboard.changeCount();
    auto owner = ownerCopy({"--text", "Bold move", "--data", "text/html=<b>Bold</b> move", "--data",
                            "text/rtf={\\rtf1\\ansi {\\b Bold} move}"});
    ASSERT_TRUE(monitorHasSeenAChangeSince(first));
    const auto items = history();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].textContent, "Bold move");
    ASSERT_TRUE(items[0].htmlData.get());
    EXPECT_EQ(stringFromBytes(*items[0].htmlData.get()), "<b>Bold</b> move");
    ASSERT_TRUE(items[0].rtfData.get());
    EXPECT_EQ(stringFromBytes(*items[0].rtfData.get()), "{\\rtf1\\ansi {\\b Bold} move}");

    // The same text from an owner that lists rich flavours and an image but delivers nothing for
    // them: the flavours are absent, so the record keeps its good ones.
    const long changeCount = pasteboard.changeCount();
    owner = ownerCopy(
        {"--text", "Bold move", "--data", "text/html=", "--data", "text/rtf=", "--data", "image/png="});
    // The new owner's content is read in the background; the count moves once it is in.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() != changeCount; }));
    const ClipboardSnapshot live = ClipboardSnapshot::live(pasteboard);
    EXPECT_EQ(live.text, "Bold move");
    EXPECT_FALSE(live.html);
    EXPECT_FALSE(live.rtf);
    EXPECT_FALSE(live.imageData);
    ASSERT_TRUE(monitorHasSeenAChangeSince(changeCount));
    const auto renewed = history();
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_TRUE(renewed[0].createdAt > items[0].createdAt); // renewed, not a new record
    ASSERT_TRUE(renewed[0].htmlData.get());
    EXPECT_EQ(stringFromBytes(*renewed[0].htmlData.get()), "<b>Bold</b> move");
    ASSERT_TRUE(renewed[0].rtfData.get());
    EXPECT_EQ(stringFromBytes(*renewed[0].rtfData.get()), "{\\rtf1\\ansi {\\b Bold} move}");
}

TEST_F(PasteboardDesktopTest, SkipsConfidentialCopiesAndPasswordManagers)
{
    {
        const long before = pasteboard.changeCount();
        auto owner = ownerCopy({"--text", "hunter2", "--data", "x-kde-passwordManagerHint=secret"});
        ASSERT_TRUE(monitorHasSeenAChangeSince(before));
    }
    {
        // An application whose window class is a listed password manager is in front.
        ChildProcess manager("xterm", {"-class", "KeePassXC", "-title", "Passwords"});
        std::shared_ptr<RunningApplication> front;
        ASSERT_TRUE(waitUntil([&] {
            front = workspace.frontmostApplication();
            return front && front->processIdentifier() == manager.pid();
        })) << "the xterm never came to the front";
        EXPECT_EQ(front->bundleIdentifier(), "KeePassXC");
        const long before = pasteboard.changeCount();
        auto xclip = xclipCopy("copied in the password manager");
        ASSERT_TRUE(monitorHasSeenAChangeSince(before)); // while the manager is still in front
    }
    EXPECT_TRUE(history().empty());

    // The monitor is still at work: an ordinary copy is recorded.
    const long before = pasteboard.changeCount();
    auto xclip = xclipCopy("ordinary");
    ASSERT_TRUE(monitorHasSeenAChangeSince(before));
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].textContent, "ordinary");
}

// A copy is judged by who made it and who was in front when it was made, not when it was read:
// a password manager's copy is skipped however soon the focus moved on, also when the manager has
// no window at all, and the source of an ordinary copy is the application that was in front.
TEST_F(PasteboardDesktopTest, ACopyIsJudgedAsThingsWereWhenItWasMade)
{
    const PasteTarget elsewhere = startPasteTarget(workspace, dir.path(), "Elsewhere");
    std::shared_ptr<RunningApplication> activated;
    const auto observer =
        workspace.addActivationObserver([&](const auto& application) { activated = application; });
    std::filesystem::create_symlink(test::testHelper("copy-and-switch").toStdString(), dir / "keepassxc");
    struct Case {
        QString program;
        QString windowClass;
        std::string text;
    };
    const Case cases[] = {
        {test::testHelper("copy-and-switch"), "keepassxc,KeePassXC", "password of a window in front"},
        {QString::fromStdString((dir / "keepassxc").string()), "none", "password of a program in the tray"},
        {test::testHelper("copy-and-switch"), "editor,Editor", "ordinary text"},
    };
    for (const Case& copy : cases) {
        SCOPED_TRACE(copy.text);
        const long before = pasteboard.changeCount();
        ChildProcess copier(copy.program,
                            {"--class", copy.windowClass, "--text", QString::fromStdString(copy.text),
                             "--switch-to", elsewhere.windowID});
        ASSERT_TRUE(copier.waitForLine("ready")) << copier.standardError();
        if (copy.windowClass != "none") {
            // As when a person copies in a window that has been in front a while: the workspace has
            // heard of it.
            ASSERT_TRUE(
                waitUntil([&] { return activated && activated->processIdentifier() == copier.pid(); }));
        }
        copier.writeToInput("copy\n", false);
        ASSERT_TRUE(copier.waitForLine("switched")) << copier.standardError();
        ASSERT_TRUE(monitorHasSeenAChangeSince(before));
    }
    workspace.removeActivationObserver(observer);
    const auto items = history();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].textContent, "ordinary text");
    EXPECT_EQ(items[0].sourceAppName, "Editor");
}

TEST_F(PasteboardDesktopTest, WritesARecordBackWithAllItsFlavours)
{
    ClipboardItem item;
    item.id = UUID::random();
    item.textContent = "Tekst på norsk";
    item.rtfData = bytesFromString("{\\rtf1\\ansi Tekst p\\'e5 norsk}");
    item.htmlData = bytesFromString("<p>Tekst på norsk</p>");
    const long before = pasteboard.changeCount();
    monitor.suppressNextChange = true;
    ASSERT_TRUE(writeToPasteboard(item, pasteboard).ok());

    const auto read = [](const char* target) {
        return runAndRead("xclip", {"-o", "-selection", "clipboard", "-t", target});
    };
    EXPECT_EQ(read("UTF8_STRING"), "Tekst på norsk");
    EXPECT_EQ(read("text/rtf"), "{\\rtf1\\ansi Tekst p\\'e5 norsk}");
    EXPECT_EQ(read("text/html"), "<p>Tekst på norsk</p>");
    ASSERT_TRUE(monitorHasSeenAChangeSince(before));
    EXPECT_FALSE(monitor.suppressNextChange) << "the monitor took our write for the suppressed change";
    EXPECT_TRUE(history().empty());

    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    ClipboardItem picture;
    picture.id = UUID::random();
    picture.contentType = ClipboardContentType::image;
    picture.imageData = Bytes(png.begin(), png.end());
    ASSERT_TRUE(writeToPasteboard(picture, pasteboard).ok());
    const auto targets = read("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_NE(targets->find("image/png"), std::string::npos) << *targets;
    const auto offered = read("image/png");
    ASSERT_TRUE(offered);
    const QImage decoded = QImage::fromData(QByteArray::fromStdString(*offered), "PNG");
    EXPECT_EQ(decoded.size(), QSize(7, 5));
    EXPECT_EQ(decoded.pixelColor(3, 2), QColor(Qt::red));
}

// PRIMARY is the selected text while the application in front owns it, here an xterm whose
// line is selected with the mouse; once another client takes PRIMARY, nothing is selected.
// Putting every target back (as the selection prompt does after its copy) reads them all: an owner
// that lists many and sends none holds the caller about a second in all, not a time-out per target.
TEST_F(PasteboardDesktopTest, ReadingEveryTargetOfASilentOwnerEndsWithinAboutASecond)
{
    const long before = pasteboard.changeCount();
    ChildProcess owner(test::testHelper("hostile-owner"), {"silent-data", "--targets", "40"});
    ASSERT_TRUE(owner.waitForLine("owning"));
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() != before; }));
    const std::vector<std::vector<std::string>> items = pasteboard.itemTypes();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().size(), 40u);
    EXPECT_EQ(items.front().front(), "text/plain");

    const auto start = std::chrono::steady_clock::now();
    for (const std::string& type : items.front())
        EXPECT_FALSE(pasteboard.itemData(0, type)) << type;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    // Nothing of it is recorded.
    ASSERT_TRUE(monitorHasSeenAChangeSince(before));
    EXPECT_TRUE(history().empty());
}

TEST_F(PasteboardDesktopTest, ThePrimarySelectionIsTheSelectedTextOnlyWhileTheFrontApplicationOwnsIt)
{
    QtAccessibility accessibility(workspace);
    EXPECT_TRUE(accessibility.isTrusted());
    ChildProcess terminal(
        "xterm", {"-title", "Selecting", "-e", "sh", "-c", "echo selected in a terminal; exec sleep 60"});
    std::shared_ptr<RunningApplication> front;
    ASSERT_TRUE(waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->processIdentifier() == terminal.pid();
    })) << "the xterm never came to the front";
    // A triple click selects the line, once the terminal has drawn it.
    const QString window = QString::number(front->windowIdentifier());
    const auto selected = [&] {
        return accessibility.selectedText().value_or("").starts_with("selected in a terminal");
    };
    for (int attempt = 0; attempt < 10 && !selected(); ++attempt) {
        ASSERT_TRUE(runAndRead("xdotool",
                               {"mousemove", "--window", window, "20", "8", "click", "--repeat", "3", "1"}));
        waitUntil(selected, 0.5);
    }
    ASSERT_TRUE(selected()) << runAndRead("xclip", {"-o", "-selection", "primary"}).value_or("<none>");
    EXPECT_TRUE(accessibility.primaryBelongsToFrontApplication());

    auto elsewhere = xclipCopy("selected by another client", "primary");
    EXPECT_FALSE(accessibility.primaryBelongsToFrontApplication());
    EXPECT_EQ(accessibility.selectedText(), std::nullopt);
}

} // namespace
} // namespace brimla
