// The history window of the running application (its AppDelegate, in this process) on a real X
// display with a tray: opened by a click on the tray icon, driven by keys sent with xdotool,
// pasting into another process's window; screenshots go to <build>/artifacts/ in light and dark.

#include "app/AppDelegate.h"
#include "base/ApplicationID.h"
#include "base/Clock.h"
#include "history/HistoryStore.h"
#include "historywindow/MenuBarView.h"
#include "overlay/HUDController.h"
#include "platform/linux/desktop/QtMainQueue.h"
#include "platform/linux/desktop/X11Workspace.h"
#include "support/DesktopSupport.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "ui/HUDWindow.h"
#include "ui/HistoryListModel.h"
#include "ui/HistoryWindow.h"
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
