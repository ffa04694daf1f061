// The history window of the running application (its AppDelegate, in this process) on a real X
// display with a tray: opened by a click on the tray icon, driven by keys sent with xdotool,
// pasting into another process's window; screenshots go to <build>/artifacts/ in light and dark.

#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/X11Workspace.h"
#include "app/AppDelegate.h"
#include "base/ApplicationID.h"
#include "base/Clock.h"
#include "history/HistoryStore.h"
#include "historywindow/MenuBarView.h"
#include "overlay/HUDController.h"
#include "support/DesktopSupport.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "ui/HUDWindow.h"
#include "ui/HistoryListModel.h"
#include "ui/HistoryWindow.h"
#include "ui/PickerPanel.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayIcon.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::waitUntil;

bool xdotool(const QStringList& arguments)
{
    return test::runAndRead(QStringLiteral("xdotool"), arguments).has_value();
}

class HistoryWindowDesktopTest : public ::testing::Test {
protected:
    HistoryWindowDesktopTest()
    {
        app.didFinishLaunching();
        EXPECT_TRUE(app.store());
    }
    ~HistoryWindowDesktopTest() override { app.willTerminate(); }

    void add(const std::string& text, int age, const std::optional<std::string>& html = {})
    {
        ClipboardItem item;
        item.id = UUID::random();
        item.textContent = text;
        item.sourceAppName = "Text Editor";
        if (html)
            item.htmlData = bytesFromString(*html);
        item.createdAt = SystemClock().now() - std::chrono::seconds(age);
        app.store()->insert(item);
        ASSERT_TRUE(app.store()->save().ok());
    }
    void addImage(int age)
    {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(0x2E, 0x86, 0xC1));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ClipboardItem item;
        item.id = UUID::random();
        item.contentType = ClipboardContentType::image;
        item.imageData = Bytes(png.begin(), png.end());
        item.createdAt = SystemClock().now() - std::chrono::seconds(age);
        app.store()->insert(item);
        ASSERT_TRUE(app.store()->save().ok());
    }

    // Opens the window and waits until it has the keyboard.
    QWidget* open()
    {
        app.toggleHistoryWindow();
        return openedWindow();
    }
    QWidget* openedWindow()
    {
        EXPECT_TRUE(waitUntil([&] {
            return app.historyWindow() && app.historyWindow()->window() &&
                   app.historyWindow()->window()->isActiveWindow();
        })) << "the window has no focus";
        return app.historyWindow() ? app.historyWindow()->window() : nullptr;
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> titles;
        QAbstractItemModel* model = app.historyWindow()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.push_back(model->index(row, 0).data(HistoryListModel::titleRole).toString().toStdString());
        return titles;
    }
    std::vector<std::string> stored()
    {
        std::vector<std::string> texts;
        FetchDescriptor newestFirst;
        newestFirst.newestFirst = true;
        for (const ClipboardItem& item : app.store()->fetch(newestFirst).value())
            texts.push_back(item.textContent.value_or("<image>"));
        return texts;
    }

    test::TempDir home;
    AppDelegate app{{home / "data" / "Brimla Clipboard", home / "config" / "settings.json"}};
    QtMainQueue queue;
    X11Workspace workspace{queue, applicationID};
};

TEST_F(HistoryWindowDesktopTest, ATrayClickOpensItTypingFiltersAndReturnPastesIntoTheWindowInFront)
{
    add("gamma: the third", 3);
    add("beta report for Friday", 2);
    add("alpha, the newest", 1);
    test::PasteTarget target = test::startPasteTarget(workspace, home.path(), "Editor");
    ASSERT_TRUE(waitUntil([&] { return app.trayIcon().isShown() && app.trayIcon().geometry().isValid(); }));

    const QPoint icon = app.trayIcon().geometry().center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"}));
    QWidget* window = openedWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"alpha, the newest", "beta report for Friday", "gamma: the third"}));
    // Beside the icon, on the screen.
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(frame)) << frame.x() << "," << frame.y();
    EXPECT_LT(std::abs(frame.center().x() - icon.x()), frame.width()) << frame.x();

    ASSERT_TRUE(xdotool({"type", "--delay", "30", "REPORT"}));
    ASSERT_TRUE(waitUntil([&] { return listed() == std::vector<std::string>{"beta report for Friday"}; }))
        << listed().size();
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output) == "beta report for Friday"; }))
        << "received: " << test::readFile(target.output);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored().front(), "beta report for Friday") << "a pasted item moves to the top";

    // A second click on the icon opens it again, with an empty search; a third closes it.
    ASSERT_TRUE(xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"}));
    window = openedWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_TRUE(app.historyWindow()->searchField()->text().isEmpty());
    ASSERT_TRUE(xdotool({"click", "1"}));
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

// After a paste, every later click on the icon opens the window, however it closed before; and
// the paste goes to whichever process is in front, a second one of the same program included.
TEST_F(HistoryWindowDesktopTest, EveryLaterClickOpensItHoweverItClosedAndPastesReachTheProcessInFront)
{
    add("one", 4);
    add("two", 3);
    add("three", 2);
    add("four", 1);
    ASSERT_TRUE(waitUntil([&] { return app.trayIcon().isShown() && app.trayIcon().geometry().isValid(); }));
    // Docked in the tray at the screen's top right (until then it has a place of its own).
    const int trayLeft = QGuiApplication::primaryScreen()->geometry().right() - 200;
    ASSERT_TRUE(waitUntil([&] { return app.trayIcon().geometry().left() >= trayLeft; }));
    const QPoint icon = app.trayIcon().geometry().center();
    const auto clickIcon = [&] {
        return xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"});
    };
    const auto closed = [&] { return !app.historyWindow()->isShown(); };
    // Closings, each followed by an opening by the icon: a paste, Escape, a click on the desktop, a
    // click in another window, ⌥⌫ and then Escape.
    const auto closeEveryWay = [&](test::PasteTarget& target, const std::string& pasted) {
        ASSERT_TRUE(clickIcon());
        ASSERT_TRUE(openedWindow());
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output) == pasted; }))
            << "received: " << test::readFile(target.output);
        ASSERT_TRUE(closed());

        ASSERT_TRUE(clickIcon());
        ASSERT_TRUE(openedWindow()) << "after a paste";
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        EXPECT_TRUE(waitUntil(closed));

        // At once, as a person who closed it by mistake would.
        ASSERT_TRUE(clickIcon());
        ASSERT_TRUE(openedWindow()) << "after Escape";
        ASSERT_TRUE(xdotool({"mousemove", "40", "1000", "click", "1"})); // the desktop
        EXPECT_TRUE(waitUntil(closed)) << "a click on the desktop";
        ASSERT_TRUE(xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y())}));

        ASSERT_TRUE(clickIcon());
        ASSERT_TRUE(openedWindow()) << "after a click on the desktop";
        ASSERT_TRUE(xdotool({"mousemove", "--window", target.windowID, "5", "5", "click", "1"}));
        EXPECT_TRUE(waitUntil(closed)) << "a click in another window";

        ASSERT_TRUE(clickIcon());
        ASSERT_TRUE(openedWindow()) << "after a click in another window";
        ASSERT_TRUE(xdotool({"key", "alt+BackSpace"}));
        ASSERT_TRUE(waitUntil([&] { return listed().size() == stored().size(); }));
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        EXPECT_TRUE(waitUntil(closed));
    };

    test::PasteTarget first = test::startPasteTarget(workspace, home.path(), "Editor");
    closeEveryWay(first, "four");
    ASSERT_EQ(stored(), (std::vector<std::string>{"three", "two", "one"})) << "⌥⌫ deleted the pasted item";
    first.process.reset(); // the program is closed, and started again
    test::PasteTarget second = test::startPasteTarget(workspace, home.path(), "Editor again");
    closeEveryWay(second, "three");
    EXPECT_EQ(test::readFile(first.output), "four");
}

// The picker, opened with its shortcut, pastes into the process that was in front: after the one
// it pasted into has gone, into a new process of the same program.
TEST_F(HistoryWindowDesktopTest, ThePickerPastesIntoANewProcessOfTheProgramThatWasInFront)
{
    add("plain words", 2);
    add("name\tage\nAnn\t31", 1);
    const auto openPicker = [&] {
        EXPECT_TRUE(xdotool({"key", "ctrl+alt+v"}));
        return waitUntil([&] {
            return app.pickerPanel() && app.pickerPanel()->window() &&
                   app.pickerPanel()->window()->isActiveWindow();
        });
    };
    const auto pickerClosed = [&] { return !app.pickerPanel()->window(); };

    test::PasteTarget first = test::startPasteTarget(workspace, home.path(), "Editor");
    ASSERT_TRUE(openPicker());
    ASSERT_TRUE(xdotool({"key", "2"}));
    EXPECT_TRUE(waitUntil([&] { return test::readFile(first.output) == "plain words"; }))
        << "received: " << test::readFile(first.output);

    first.process.reset();
    test::PasteTarget second = test::startPasteTarget(workspace, home.path(), "Editor again");
    // 1, Return, and M on the table (the second row): each arrives in the new process.
    const std::vector<std::pair<QStringList, std::string>> choices{
        {{"1"}, "plain words"},
        {{"Return"}, "plain wordsplain words"},
        {{"Down", "m"}, "plain wordsplain words| name | age |"},
    };
    for (const auto& [keys, received] : choices) {
        ASSERT_TRUE(openPicker()) << keys.join(' ').toStdString();
        ASSERT_TRUE(xdotool(QStringList{"key"} + keys));
        EXPECT_TRUE(waitUntil(pickerClosed));
        // The line edit keeps the first line of a table.
        EXPECT_TRUE(waitUntil([&] { return test::readFile(second.output).rfind(received, 0) == 0; }))
            << keys.join(' ').toStdString() << " received: " << test::readFile(second.output);
    }
}

TEST_F(HistoryWindowDesktopTest, OptionDeleteDeletesAndCopiesAndOtherProcessesChangesAppearWhileItIsOpen)
{
    add("keep me", 2);
    add("delete me", 1);
    ASSERT_TRUE(open());
    ASSERT_TRUE(xdotool({"key", "alt+BackSpace"}));
    EXPECT_TRUE(waitUntil([&] { return listed() == std::vector<std::string>{"keep me"}; }));
    EXPECT_EQ(stored(), std::vector<std::string>{"keep me"});
    EXPECT_EQ(app.menuBar()->highlightedID().has_value(), true) << "the neighbour is highlighted";

    // Copied by another application while the window is open.
    test::ChildProcess owner(test::testHelper("clipboard-owner"), {"--text", "copied just now"});
    ASSERT_TRUE(owner.waitForLine("ready"));
    EXPECT_TRUE(waitUntil([&] { return !listed().empty() && listed().front() == "copied just now"; }))
        << listed().front();

    // Written by the command-line tool, another process with its own connection to the store.
    const auto added = test::runAndRead(QString::fromStdString(test::builtProgram("src/brimla")),
                                        {"--store", QString::fromStdString(app.store()->file().string()),
                                         "history", "add", "from the command line"});
    ASSERT_TRUE(added);
    EXPECT_TRUE(waitUntil([&] { return listed().front() == "from the command line"; }, 1.5))
        << listed().front();
    EXPECT_TRUE(app.historyWindow()->window()->isVisible());
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !app.historyWindow()->window()->isVisible(); }));
}

// The key is read from the Secret Service (here a fresh keyring without one) on a worker; the
// message that it is missing comes while the window is still up and keeps the keyboard.
TEST_F(HistoryWindowDesktopTest, AIStructuringWithoutAKeySaysSoWhileTheWindowStaysUp)
{
    add("Name: Ada\nAge: 36", 1);
    QWidget* window = open();
    ASSERT_TRUE(window);
    const auto* hud = dynamic_cast<const HUDController*>(&app.hud());
    ASSERT_TRUE(hud);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+j"}));
    ASSERT_TRUE(waitUntil([&] { return hud->current().has_value(); }));
    EXPECT_EQ(hud->current(), (HUDController::Message{"Add your Anthropic API key in Settings", true}));
    // On screen, where a window that took the focus would have taken it by now.
    EXPECT_TRUE(waitUntil([] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<HUDWindow*>(widget) && widget->windowHandle() &&
                widget->windowHandle()->isExposed())
                return true;
        return false;
    })) << "the message never showed";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isActiveWindow()) << "the message took the focus";
}

TEST_F(HistoryWindowDesktopTest, ScreenshotsInLightAndDark)
{
    addImage(60 * 60 * 26);
    add("https://example.org/release-notes", 60 * 60 * 3);
    add("name\tage\nAnn\t31\nBo\t42", 60 * 12);
    add("Quarterly figures are in", 60 * 2, std::string("<p>Quarterly <b>figures</b> are in</p>"));
    add("A rather long line of text that will not fit on its row and so is cut off at its end", 30);
    add("Meeting notes: bring the projector", 5);
    QWidget* window = open();
    ASSERT_TRUE(window);
    ASSERT_EQ(listed().size(), 6u);
    // The highlighted item's conversion lands and enables its chips; the picture gets its thumbnail.
    test::spin(0.5);
    xdotool({"mousemove", "0", "300"});
    test::spin(0.2);

    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x26, 0x2B, 0x29));
    dark.setColor(QPalette::WindowText, QColor(0xEC, 0xEF, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x22, 0x21));
    dark.setColor(QPalette::Text, QColor(0xEC, 0xEF, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x33, 0x39, 0x37));
    dark.setColor(QPalette::ButtonText, QColor(0xEC, 0xEF, 0xEE));
    const QImage light = test::screenshot(*window, "history-light.png");
    QApplication::setPalette(dark);
    test::spin(0.3);
    const QImage darkShot = test::screenshot(*window, "history-dark.png");
    QApplication::setPalette(original);

    // The window's own colour follows the appearance.
    const QColor lightBackground = light.pixelColor(light.width() / 2, light.height() - 4);
    const QColor darkBackground = darkShot.pixelColor(darkShot.width() / 2, darkShot.height() - 4);
    EXPECT_GT(lightBackground.lightness(), 150) << lightBackground.name().toStdString();
    EXPECT_LT(darkBackground.lightness(), 90) << darkBackground.name().toStdString();

    // The empty states.
    app.menuBar()->setSearch("nothing like this");
    test::screenshot(*window, "history-no-matches.png");
    EXPECT_TRUE(listed().empty());
    app.menuBar()->closeMenu(false);
}

// The history window's "Settings" button opens the settings window, whose screenshots are taken
// in light and dark with the privacy section open.
TEST_F(HistoryWindowDesktopTest, SettingsOpenFromTheWindowsButton)
{
    QWidget* window = open();
    ASSERT_TRUE(window);
    QPushButton* settingsButton = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == "Settings")
            settingsButton = button;
    ASSERT_TRUE(settingsButton);
    settingsButton->click();
    ASSERT_TRUE(waitUntil([&] { return app.settingsWindow() && app.settingsWindow()->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "the history window makes way";
    SettingsWindow& settings = *app.settingsWindow();
    for (QToolButton* toggle : settings.findChildren<QToolButton*>())
        if (toggle->text() == "Your clipboard stays yours" && !toggle->isChecked())
            toggle->click();
    settings.setGeometry(20, 10, 560, 1000);
    test::spin(0.5);

    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x26, 0x2B, 0x29));
    dark.setColor(QPalette::WindowText, QColor(0xEC, 0xEF, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x22, 0x21));
    dark.setColor(QPalette::Text, QColor(0xEC, 0xEF, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x33, 0x39, 0x37));
    dark.setColor(QPalette::ButtonText, QColor(0xEC, 0xEF, 0xEE));
    const QImage light = test::screenshot(settings, "settings-light.png");
    QApplication::setPalette(dark);
    test::spin(0.3);
    const QImage darkShot = test::screenshot(settings, "settings-dark.png");
    QApplication::setPalette(original);
    EXPECT_GT(light.pixelColor(4, light.height() - 4).lightness(), 150);
    EXPECT_LT(darkShot.pixelColor(4, darkShot.height() - 4).lightness(), 90);
    settings.hide();
}

} // namespace
} // namespace brimla
