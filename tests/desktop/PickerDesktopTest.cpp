// The quick picker on a real X display: keys sent with xdotool reach the panel, the choice is
// pasted into another process's window, and screenshots of the panel are saved under
// <build>/artifacts/ in light and dark.

#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/QtPasteboard.h"
#include "adapters/x11/X11Workspace.h"
#include "adapters/x11/XTestKeyEventPoster.h"
#include "ai/AIClient.h"
#include "ai/CurlHTTPTransport.h"
#include "ai/Keychain.h"
#include "base/ApplicationID.h"
#include "base/BackgroundWorkers.h"
#include "base/Clock.h"
#include "base/TaskRunner.h"
#include "desktop/CompositorProcess.h"
#include "history/ClipboardMonitor.h"
#include "history/HistoryStore.h"
#include "overlay/HUDController.h"
#include "paste/FrontAppPaster.h"
#include "picker/ClipboardPickerController.h"
#include "platform/PasteboardTypes.h"
#include "support/DesktopSupport.h"
#include "support/FakeProviderServer.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "ui/ChipView.h"
#include "ui/HUDWindow.h"
#include "ui/Palette.h"
#include "ui/PickerPanel.h"
#include "ui/PickerRow.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

int xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), QStandardPaths::findExecutable("xdotool").toStdString());
    return test::runProcess(arguments).exitStatus;
}

Bytes pngOf(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

QImage sampleImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x86, 0xC1));
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 3; ++x)
            image.setPixelColor(x, y, QColor(0xF3, 0x9C, 0x12));
    return image;
}

class PickerDesktopTest : public ::testing::Test {
protected:
    PickerDesktopTest()
    {
        auto opened = HistoryStore::open(dir / "clipboard.store");
        EXPECT_TRUE(opened);
        store = std::move(opened).value();
        controller.setStore(store.get());
        secrets.put("anthropicAPIKey", "sk-test");
    }

    ClipboardItem addText(const std::string& text, int age, const std::optional<std::string>& html = {})
    {
        ClipboardItem item;
        item.id = UUID::random();
        item.textContent = text;
        if (html)
            item.htmlData = bytesFromString(*html);
        item.createdAt = SystemClock().now() - std::chrono::seconds(age);
        store->insert(item);
        const auto saved = store->save();
        EXPECT_TRUE(saved) << (saved ? "" : saved.error().description);
        return item;
    }
    ClipboardItem addImage(Bytes png, int age)
    {
        ClipboardItem item;
        item.id = UUID::random();
        item.contentType = ClipboardContentType::image;
        item.imageData = std::move(png);
        item.createdAt = SystemClock().now() - std::chrono::seconds(age);
        store->insert(item);
        const auto saved = store->save();
        EXPECT_TRUE(saved) << (saved ? "" : saved.error().description);
        return item;
    }
    std::vector<ClipboardItem> newest()
    {
        auto fetched =
            store->fetch({.textContentEquals = {}, .matchingSearch = {}, .newestFirst = true, .limit = 9});
        EXPECT_TRUE(fetched) << (fetched ? "" : fetched.error().description);
        return fetched ? fetched.value() : std::vector<ClipboardItem>{};
    }

    test::PasteTarget startTarget() { return test::startPasteTarget(workspace, dir.path(), "Editor"); }

    // Shows the picker with the pointer at (x, y) and waits until the panel has the keyboard.
    QWidget* show(int x, int y, std::shared_ptr<RunningApplication> app)
    {
        // Not "--sync": that waits for a motion event, and there is none when the pointer is there already.
        EXPECT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y)}), 0);
        EXPECT_TRUE(waitUntil([&] { return QCursor::pos() == QPoint(x, y); }));
        auto items = newest();
        controller.show(panel, std::move(items), std::move(app));
        QWidget* window = panel.window();
        EXPECT_TRUE(window);
        EXPECT_TRUE(waitUntil([&] { return window && window->isActiveWindow(); }))
            << "the panel has no focus";
        return window;
    }

    std::optional<std::string> clipboardText() { return pasteboard.string(pasteboard_type::string); }
    void copy(const std::string& text)
    {
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.setString(text, pasteboard_type::string).ok());
    }

    test::TempDir dir;
    SystemClock clock;
    QtMainQueue queue;
    QtPasteboard pasteboard;
    X11Workspace workspace{queue, applicationID};
    XTestKeyEventPoster keys{workspace};
    HUDWindow hudWindow;
    HUDController hud{queue, hudWindow};
    FrontAppPaster paster{workspace, keys, queue, hud};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    test::FakeProviderServer provider;
    CurlHTTPTransport transport;
    AIClient aiClient{transport, AIEndpoints::allAt(provider.baseURL())};
    BackgroundWorkers workers;
    WorkerTaskRunner conversions{workers, queue};
    WorkerTaskRunner aiWork{aiClient.workers(), queue};
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
    std::unique_ptr<HistoryStore> store;
    ClipboardPickerController controller{
        {pasteboard, queue, clock, hud, paster, settings, keychain, aiClient, conversions, aiWork}, &monitor};
    PickerPanel panel;
};

TEST_F(PickerDesktopTest, OpensNearThePointerInsideTheScreenAndDigitTwoPastesItemTwoIntoTheWindowInFront)
{
    addText("beta, the second", 2);
    addText("alpha, the first", 1);
    test::PasteTarget target = startTarget();
    copy("alpha, the first");

    // Near the bottom-right corner: the panel stays 10 inside the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* window = show(screen.right() - 5, screen.bottom() - 5, target.app);
    ASSERT_TRUE(window);
    // The window manager may confirm the place after the focus.
    EXPECT_TRUE(waitUntil([&] {
        const QRect frame = window->frameGeometry();
        return frame.right() + 1 == screen.right() + 1 - 10 && frame.bottom() + 1 == screen.bottom() + 1 - 10;
    })) << window->frameGeometry().x()
        << "," << window->frameGeometry().y();
    EXPECT_EQ(window->frameGeometry().height(), 2 * 28 + 97);

    ASSERT_EQ(xdotool({"key", "2"}), 0);
    EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output) == "beta, the second"; }))
        << "received: " << test::readFile(target.output);
    EXPECT_FALSE(panel.window());
    EXPECT_EQ(clipboardText(), "beta, the second");
    // Item 2 was renewed: it now heads the list.
    EXPECT_EQ(newest().front().textContent, "beta, the second");
}

TEST_F(PickerDesktopTest, MOnATabSeparatedItemPastesItsMarkdownTable)
{
    addText("name\tage\nAnn\t31", 1);
    test::PasteTarget target = startTarget();
    copy("name\tage\nAnn\t31");
    ASSERT_TRUE(show(300, 200, target.app));
    ASSERT_EQ(xdotool({"key", "m"}), 0);
    // The line edit keeps the first line of what was pasted.
    EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output).find("| name | age |") == 0; }))
        << "received: " << test::readFile(target.output);
    EXPECT_EQ(clipboardText(), "| name | age |\n| ---- | --- |\n| Ann  | 31  |\n");
}

TEST_F(PickerDesktopTest, OptionJPastesTheTableTheAIServerReturned)
{
    const nlohmann::json answer{
        {"content",
         {{{"type", "text"}, {"text", R"({"columns": ["city", "people"], "rows": [["Oslo", "700000"]]})"}}}},
        {"stop_reason", "end_turn"}};
    provider.setReply({200, answer.dump()});
    addText("Oslo has 700000 people", 1);
    test::PasteTarget target = startTarget();
    copy("Oslo has 700000 people");
    ASSERT_TRUE(show(300, 200, target.app));
    ASSERT_EQ(xdotool({"key", "alt+j"}), 0);
    EXPECT_TRUE(waitUntil([&] { return test::readFile(target.output).rfind("[", 0) == 0; }, 10))
        << "received: " << test::readFile(target.output);
    EXPECT_EQ(clipboardText(), "[\n  {\"city\": \"Oslo\", \"people\": \"700000\"}\n]");
    ASSERT_EQ(provider.requests().size(), 1u);
    EXPECT_EQ(provider.requests()[0].header("x-api-key"), "sk-test");
}

TEST_F(PickerDesktopTest, EscapeAndAClickOutsideCloseItAndLeaveTheClipboard)
{
    addText("older", 2);
    addText("newer", 1);
    test::PasteTarget target = startTarget();
    copy("what was there");

    ASSERT_TRUE(show(300, 200, target.app));
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_TRUE(waitUntil([&] { return !panel.window(); }));

    QWidget* window = show(300, 200, target.app);
    ASSERT_TRUE(window);
    // A click in the editor's window, away from the panel.
    const std::string editorWindow =
        test::runProcess({QStandardPaths::findExecutable("xdotool").toStdString(), "search", "--pid",
                          std::to_string(target.process->pid())})
            .out;
    ASSERT_FALSE(editorWindow.empty());
    const std::string id = editorWindow.substr(0, editorWindow.find('\n'));
    ASSERT_EQ(xdotool({"mousemove", "--window", id, "5", "5", "click", "1"}), 0);
    EXPECT_TRUE(waitUntil([&] { return !panel.window(); }));

    // Clicks that move no focus: on the desktop, and on the tray's panel at the top right.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QPoint place : {QPoint(40, screen.bottom() - 40), QPoint(screen.right() - 150, 8)}) {
        ASSERT_TRUE(show(300, 200, target.app));
        ASSERT_EQ(xdotool({"mousemove", std::to_string(place.x()), std::to_string(place.y()), "click", "1"}),
                  0);
        EXPECT_TRUE(waitUntil([&] { return !panel.window(); })) << place.x() << "," << place.y();
    }

    test::spin(0.3);
    EXPECT_EQ(clipboardText(), "what was there");
    EXPECT_EQ(test::readFile(target.output), "");
}

// Nine mixed items: text, rich text, an image, a table. The screenshots are for people to look at.
TEST_F(PickerDesktopTest, ScreenshotsInLightAndDark)
{
    addText("Meeting notes: bring the projector", 9);
    addText("https://example.org/release-notes", 8);
    addText("SELECT name, age FROM people WHERE age > 30", 7);
    addText("Ann", 6);
    addText("name\tage\nAnn\t31\nBo\t42", 5);
    addImage(pngOf(sampleImage(320, 200)), 4);
    addText("Quarterly figures are in", 3, std::string("<p>Quarterly <b>figures</b> are in</p>"));
    addText("A rather long line of text that will not fit on the row and so is cut off at its end", 2);
    addText("name\tage\nAnn\t31\nBo\t42", 1);
    copy("name\tage\nAnn\t31\nBo\t42");

    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x26, 0x2B, 0x29));
    dark.setColor(QPalette::WindowText, QColor(0xEC, 0xEF, 0xEE));
    const std::filesystem::path artifacts = test::builtProgram("artifacts");
    std::filesystem::create_directories(artifacts);

    // A blue desktop under the panel, so that what shows through it is told from the panel.
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette blue = backdrop.palette();
    blue.setColor(QPalette::Window, Qt::blue);
    backdrop.setPalette(blue);
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    ASSERT_TRUE(waitUntil([&] { return backdrop.windowHandle() && backdrop.windowHandle()->isExposed(); }));

    // Where a compositor runs the panel is a rounded, slightly see-through material; where none does,
    // it is opaque and square, since the corners' pixels would show the window's own black.
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<test::CompositorProcess> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << compositor->standardError();
        }
        QWidget* window = show(200, 100, nullptr);
        ASSERT_TRUE(window);
        // The panel itself; with a compositor the window holds its shadow around it too.
        QWidget* surface = qobject_cast<KeyablePanel*>(window)->surface();
        ASSERT_EQ(surface->height(), 349);
        EXPECT_EQ(window->height() - surface->height(), composited ? 2 * KeyablePanel::shadowMargin : 0);
        // The conversion lands and the image row gets its thumbnail.
        ASSERT_TRUE(waitUntil([&] { return controller.landed(PickerTarget::item(0)).has_value(); }));
        const auto rows = window->findChildren<PickerRow*>();
        ASSERT_EQ(rows.size(), 9);
        // Every chip stands inside the panel's insets, whatever the desktop's font.
        const auto chips = window->findChildren<ChipView*>();
        ASSERT_EQ(chips.size(), 9);
        for (const ChipView* chip : chips)
            EXPECT_LE(chip->geometry().right(), surface->width() - 10) << chip->geometry().right();
        ASSERT_TRUE(waitUntil([&] {
            return panel.thumbnails().find(QString::fromStdString(newest()[3].id.toString())).has_value();
        }));
        xdotool({"mousemove", "--sync", "0", "0"});
        test::spin(0.2);

        // The panel's area; the saved picture has some desktop around it, where the shadow falls.
        const auto grab = [&](const std::string& name) {
            window->repaint();
            test::spin(0.1);
            const QRect panelArea(surface->mapToGlobal(QPoint(0, 0)), surface->size());
            const QRect around = panelArea.adjusted(-24, -24, 24, 24);
            const QImage wide = window->screen()
                                    ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                                    .toImage();
            EXPECT_TRUE(wide.save(QString::fromStdString((artifacts / name).string())));
            return wide.copy(QRect(QPoint(24, 24), surface->size()));
        };
        const QPoint margin(2, window->height() / 2); // left of the rows, inside the border
        // A compositor shows the panel a little after it is drawn: the picture is taken again until
        // the panel's margin is in it, its window colour at the material's alpha with some of the
        // blue under it showing through (less than all: the compositor's shadow darkens it).
        const auto grabShown = [&](const std::string& name, const QPalette& palette) {
            if (!composited)
                return grab(name);
            const QColor panelColour = palette.color(QPalette::Window);
            const auto material = [](int value) { return value * KeyablePanel::materialAlpha; };
            QImage shot;
            EXPECT_TRUE(waitUntil([&] {
                shot = grab(name);
                const QColor seen = shot.pixelColor(margin);
                return std::abs(seen.red() - material(panelColour.red())) < 4 &&
                       std::abs(seen.green() - material(panelColour.green())) < 4 &&
                       seen.blue() > material(panelColour.blue()) + 4;
            })) << shot.pixelColor(margin).name().toStdString();
            return shot;
        };
        const std::string suffix = composited ? "-composited.png" : ".png";
        const QImage light = grabShown("picker-light" + suffix, original);
        const QImage ownLight = window->grab(surface->geometry()).toImage();
        QApplication::setPalette(dark);
        test::spin(0.2);
        const QImage darkShot = grabShown("picker-dark" + suffix, dark);
        const QImage ownDark = window->grab(surface->geometry()).toImage();
        QApplication::setPalette(original);

        // The highlighted first row takes the highlight colour of each appearance.
        const QColor lightRow = light.pixelColor(10, 12), darkRow = darkShot.pixelColor(10, 12);
        EXPECT_GT(lightRow.lightness(), 150) << lightRow.name().toStdString();
        EXPECT_LT(darkRow.lightness(), 110) << darkRow.name().toStdString();

        for (const auto& [shot, own, palette] :
             {std::tuple(light, ownLight, original), std::tuple(darkShot, ownDark, dark)}) {
            const QColor corner = shot.pixelColor(0, 0);
            if (composited) {
                EXPECT_LT(own.pixelColor(0, 0).alpha(), 100); // outside the rounded corner: a faint shadow
                // Below the panel, its shadow darkens the desktop; further down, the desktop shows.
                const QImage below =
                    window->screen()
                        ->grabWindow(0, window->geometry().center().x(),
                                     window->geometry().bottom() - KeyablePanel::shadowMargin + 3, 1,
                                     KeyablePanel::shadowMargin + 20)
                        .toImage();
                EXPECT_LT(below.pixelColor(0, 0).blue(), below.pixelColor(0, below.height() - 1).blue() - 10);
                EXPECT_NEAR(own.pixelColor(margin).alpha(), 240, 1);
                EXPECT_GT(corner.blue(), corner.red() + 40) << corner.name().toStdString();
            } else {
                EXPECT_EQ(own.pixelColor(margin).alpha(), 255);
                EXPECT_EQ(corner, Palette::border().resolve(palette)) << corner.name().toStdString();
                EXPECT_EQ(shot.pixelColor(margin), palette.color(QPalette::Window));
            }
        }
        controller.dismiss();
    }
}

// A picture of 50 megapixels: the panel is up before its thumbnail, which is decoded off the main
// thread at thumbnail size and kept for the next showing.
TEST_F(PickerDesktopTest, AFiftyMegapixelImageGetsItsThumbnailWithoutHoldingThePanel)
{
    addImage(pngOf(sampleImage(8000, 6250)), 1);
    ASSERT_TRUE(show(300, 200, nullptr));
    const QString key = QString::fromStdString(newest()[0].id.toString());
    EXPECT_FALSE(panel.thumbnails().find(key)) << "decoded on the main thread while showing";
    ASSERT_TRUE(waitUntil([&] { return panel.thumbnails().find(key).has_value(); }, 30));
    const QImage thumbnail = *panel.thumbnails().find(key);
    EXPECT_EQ(thumbnail.width(), 48); // decoded at thumbnail size, aspect kept
    EXPECT_LE(thumbnail.height(), 48);
    controller.dismiss();

    ASSERT_TRUE(show(300, 200, nullptr));
    const auto rows = panel.window()->findChildren<PickerRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->hasThumbnailImage()); // from the cache, at once
    controller.dismiss();
}

} // namespace
} // namespace brimla
