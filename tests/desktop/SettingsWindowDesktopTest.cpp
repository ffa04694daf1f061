// The settings window on a real X display, over the in-memory settings, keyring and hotkey
// service: what it shows when it opens, shortcuts recorded with keys typed by xdotool, and
// screenshots in light and dark under <build>/artifacts/.

#include "adapters/fake/FakeHotkeyService.h"
#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/linux/files/XDGAutostart.h"
#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/XKBKeyboardLayout.h"
#include "ai/AIClient.h"
#include "ai/Keychain.h"
#include "base/TaskRunner.h"
#include "settings/SettingsModel.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"
#include "support/DesktopSupport.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "ui/SettingsWindow.h"
#include "ui/ShortcutRecorderView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

namespace brimla {
namespace {

using test::waitUntil;

void xdotool(const QStringList& arguments)
{
    ASSERT_TRUE(test::runAndRead("xdotool", arguments)) << arguments.join(' ').toStdString();
}

class SettingsWindowDesktopTest : public ::testing::Test {
protected:
    // The window of a model whose version line links to `homepage` (none when empty), presented.
    std::unique_ptr<SettingsWindow> openWindow(const std::string& homepage = {})
    {
        models.push_back(std::make_unique<SettingsModel>(
            SettingsModel::Services{settings, keychain, aiClient, keyRunner, autostart, layout, queue},
            std::vector<SettingsModel::ShortcutRow>{
                {"Clipboard picker", setting::pickerShortcut, &pickerHotkey}},
            StoreState{}, home / "data", homepage));
        auto window = std::make_unique<SettingsWindow>(*models.back(), layout);
        window->setGeometry(20, 10, 560, 1000);
        window->present();
        return window;
    }
    // As openWindow(), once the window has the focus.
    std::unique_ptr<SettingsWindow> makeWindow(const std::string& homepage = {})
    {
        auto window = openWindow(homepage);
        EXPECT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
        return window;
    }

    ShortcutRecorderView& recorder(SettingsWindow& window)
    {
        return *window.findChildren<ShortcutRecorderView*>().at(0);
    }
    QLabel* shortcutError(SettingsWindow& window)
    {
        return window.findChild<QLabel*>(QStringLiteral("shortcutError"));
    }

    // Clicks the recorder and types the chord.
    void record(SettingsWindow& window, const QString& chord)
    {
        ShortcutRecorderView& field = recorder(window);
        const QPoint centre = field.mapToGlobal(field.rect().center());
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        ASSERT_TRUE(waitUntil([&] { return field.isRecording(); }));
        xdotool({"key", chord});
        ASSERT_TRUE(waitUntil([&] { return !field.isRecording(); })) << chord.toStdString();
    }

    test::TempDir home;
    QtMainQueue queue;
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    AIClient aiClient;
    WorkerTaskRunner keyRunner{aiClient.workers(), queue};
    XKBKeyboardLayout layout;
    FakeHotkeyService hotkeys;
    XDGAutostart autostart{home / "config"};
    HotkeyManager pickerHotkey{{hotkeys, layout, queue}, HotkeyManager::pickerID, [this] {
                                   return ShortcutStore::load(settings, setting::pickerShortcut);
                               }};
    std::vector<std::unique_ptr<SettingsModel>> models; // each outlives its window
};

// Set with `brimla settings set maxHistoryItems 250`: shown as it is, and still stored.
TEST_F(SettingsWindowDesktopTest, AHistorySizeThatIsNoChoiceShowsAsItIs)
{
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{250}).ok());
    auto window = makeWindow();
    auto* sizes = window->findChild<QComboBox*>(QStringLiteral("historySize"));
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->currentText(), "250");
    EXPECT_EQ(settings.integer("maxHistoryItems"), 250);

    // Opened again after a choice of the list: the stored size leaves the list.
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{1000}).ok());
    window->present();
    EXPECT_EQ(sizes->currentText(), "1,000");
    EXPECT_EQ(sizes->count(), 4);
}

TEST_F(SettingsWindowDesktopTest, TheVersionLineLinksToTheWebPageOnlyWhenTheBuildNamesOne)
{
    const auto withPage = makeWindow("https://clipboard.brimla.example/?a=1&b=2");
    const auto* link = withPage->findChild<QLabel*>(QStringLiteral("homepageLink"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isVisible());
    EXPECT_TRUE(link->openExternalLinks());
    EXPECT_TRUE(
        link->text().contains(QStringLiteral("href=\"https://clipboard.brimla.example/?a=1&amp;b=2\"")))
        << link->text().toStdString();

    const auto withoutPage = makeWindow();
    EXPECT_EQ(withoutPage->findChild<QLabel*>(QStringLiteral("homepageLink")), nullptr);
}

// A keyring that takes 2 s to answer (locked, asking for its password) never holds up the window:
// it opens with the key field waiting, the main queue keeps running, and the key shows once read.
TEST_F(SettingsWindowDesktopTest, ASlowKeyringNeverHoldsUpTheWindow)
{
    secrets.put("anthropicAPIKey", "sk-ant-slow-Hq3");
    secrets.setAnswerDelay(std::chrono::seconds(2));
    auto window = openWindow();
    EXPECT_EQ(secrets.answeredLookupCount(), 0) << "opening the window waited for the keyring";
    auto* key = window->findChild<QLineEdit*>(QStringLiteral("apiKey"));
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(key->placeholderText(), QStringLiteral("Reading the keyring\u2026"));

    std::optional<int> answeredWhenTheQueueRan;
    queue.post([&] { answeredWhenTheQueueRan = secrets.answeredLookupCount(); });
    ASSERT_TRUE(waitUntil([&] { return answeredWhenTheQueueRan.has_value(); }));
    EXPECT_EQ(answeredWhenTheQueueRan, 0) << "the main queue waited for the keyring";

    EXPECT_TRUE(waitUntil([&] { return key->text() == QStringLiteral("sk-ant-slow-Hq3"); }, 10));
    EXPECT_TRUE(key->placeholderText().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
}

// After each recording the field shows the shortcut stored and held by the hotkey: a taken one
// with its error and struck through, and one that could not be stored not at all.
TEST_F(SettingsWindowDesktopTest, ARecordedShortcutShowsWhatTheHotkeyHolds)
{
    pickerHotkey.registerHotkey();
    auto window = makeWindow();
    ShortcutRecorderView& field = recorder(*window);
    EXPECT_EQ(field.shortcut(), defaultShortcut(setting::pickerShortcut));

    record(*window, "ctrl+shift+k");
    const StoredShortcut commandShiftK{40, 0x120000};
    EXPECT_EQ(field.shortcut(), commandShiftK);
    EXPECT_EQ(pickerHotkey.shortcut(), commandShiftK);
    ASSERT_EQ(hotkeys.registrations().size(), 1u);
    EXPECT_EQ(hotkeys.registrations()[0].keyCode, 40u);
    EXPECT_TRUE(field.isInEffect());
    EXPECT_EQ(shortcutError(*window)->text(), "");

    hotkeys.takeInOtherApplication(31, 0x900); // ⌥⌘O
    record(*window, "ctrl+alt+o");
    EXPECT_EQ(field.shortcut(), (StoredShortcut{31, 0x180000}));
    EXPECT_FALSE(field.isInEffect());
    EXPECT_EQ(shortcutError(*window)->text(), "Already in use by another app");
    EXPECT_TRUE(hotkeys.registrations().empty());

    settings.setRefusesWrites(true);
    record(*window, "ctrl+b");
    EXPECT_EQ(field.shortcut(), (StoredShortcut{31, 0x180000})) << "⌘B was not stored";
    EXPECT_FALSE(field.isInEffect());
    settings.setRefusesWrites(false);

    record(*window, "ctrl+shift+k");
    EXPECT_EQ(field.shortcut(), commandShiftK);
    EXPECT_TRUE(field.isInEffect());
    EXPECT_EQ(shortcutError(*window)->text(), "");
}

TEST_F(SettingsWindowDesktopTest, ScreenshotsInLightAndDark)
{
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{250}).ok());
    hotkeys.takeInOtherApplication(9, 0x900); // the picker's ⌥⌘V, taken
    pickerHotkey.registerHotkey();
    auto window = makeWindow("https://clipboard.brimla.example/");
    for (QToolButton* toggle : window->findChildren<QToolButton*>())
        if (toggle->text() == "Your clipboard stays yours" && !toggle->isChecked())
            toggle->click();
    test::spin(0.3);

    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x26, 0x2B, 0x29));
    dark.setColor(QPalette::WindowText, QColor(0xEC, 0xEF, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x22, 0x21));
    dark.setColor(QPalette::Text, QColor(0xEC, 0xEF, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x33, 0x39, 0x37));
    dark.setColor(QPalette::ButtonText, QColor(0xEC, 0xEF, 0xEE));
    for (const bool isDark : {false, true}) {
        QApplication::setPalette(isDark ? dark : original);
        test::spin(0.3);
        const QImage image =
            test::screenshot(*window, isDark ? "settings-window-dark.png" : "settings-window-light.png");
        // The taken shortcut's text is drawn in the error colour.
        ShortcutRecorderView& field = recorder(*window);
        const QColor red = isDark ? QColor(0xFF, 0x7A, 0x70) : QColor(0xC0, 0x36, 0x2C);
        const QRect area(field.mapTo(window.get(), QPoint(0, 0)), field.size());
        bool drawnInRed = false;
        for (int y = area.top(); y <= area.bottom() && !drawnInRed; ++y)
            for (int x = area.left(); x <= area.right() && !drawnInRed; ++x)
                drawnInRed = image.pixelColor(x, y).rgb() == red.rgb();
        EXPECT_TRUE(drawnInRed) << (isDark ? "dark" : "light");
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace brimla
