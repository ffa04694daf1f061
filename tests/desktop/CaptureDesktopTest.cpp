// Text capture in the real application: another program shows English and Norwegian text, the
// OCR shortcut is pressed with xdotool and a rectangle dragged over the text on the overlay.

#include "adapters/x11/X11ScreenReader.h"
#include "desktop/RunningAppTest.h"
#include "support/DesktopSupport.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TextAccuracy.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

const std::vector<std::string> sentences = {
    "The quick brown fox jumps over the lazy dog.",
    "Blåbærsyltetøy på ærlige skiver, sa Øystein.",
    "Pack my box with five dozen liquor jugs.",
};

std::string xdotool(const QStringList& arguments)
{
    return test::runAndRead("xdotool", arguments).value_or("");
}

class CaptureDesktopTest : public test::RunningAppTest {
protected:
    void SetUp() override
    {
        app = launch();
        ASSERT_TRUE(waitUntil([&] { return logged("Started; history store"); }, 15)) << app->standardError();

        QStringList arguments{"--at", "100,120", "--pixel-size", "16"};
        for (const std::string& line : sentences)
            arguments << QString::fromStdString(line);
        textWindow = std::make_unique<ChildProcess>(test::testHelper("text-window"), arguments);
        const auto ready = textWindow->waitForLine("ready");
        ASSERT_TRUE(ready) << textWindow->standardError();
        int x = 0, y = 0, width = 0, height = 0;
        std::istringstream(ready->substr(6)) >> x >> y >> width >> height;
        text = QRect(x, y, width, height);
        ASSERT_FALSE(text.isEmpty()) << *ready;
    }

    void TearDown() override
    {
        if (app) {
            app->signal(SIGTERM);
            EXPECT_EQ(app->waitForExit(10), 0);
        }
    }

    bool logged(const std::string& line) { return RunningAppTest::logged(*app, line); }
    std::size_t count(const std::string& line)
    {
        const std::string log = app->standardError();
        std::size_t found = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++found;
        return found;
    }

    std::string clipboard()
    {
        return test::runAndRead("xclip", {"-o", "-selection", "clipboard"}).value_or("");
    }

    std::vector<std::string> visibleWindows() { return test::visibleWindowSizes(app->pid()); }
    std::size_t overlaysShown() { return test::screenSizedWindows(app->pid()); }

    // What the screen shows at a point of the text window's white margin.
    QColor marginPixel()
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, text.x() + 4, text.y() + 4, 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }

    bool pressShortcutAndWaitForOverlay()
    {
        xdotool({"key", "ctrl+alt+o"});
        return waitUntil([&] { return overlaysShown() == 1; });
    }

    void drag(QPoint from, QPoint to)
    {
        // In steps, as a hand would, so the overlay sees the button held while the pointer moves.
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
        xdotool({"mousemove", QString::number((from.x() + to.x()) / 2),
                 QString::number((from.y() + to.y()) / 2)});
        xdotool({"mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    }

    std::unique_ptr<ChildProcess> app;
    std::unique_ptr<ChildProcess> textWindow;
    QRect text; // the text window's text area, with its margin
};

TEST_F(CaptureDesktopTest, ReadsTheDraggedRegionOntoTheClipboardAndIntoTheHistory)
{
    ASSERT_EQ(marginPixel(), QColor(Qt::white));
    ASSERT_TRUE(pressShortcutAndWaitForOverlay()) << app->standardError();
    // Without a compositor the overlay shows the screen's picture dimmed, not a black screen.
    const QColor dimmed = marginPixel();
    EXPECT_NEAR(dimmed.red(), 143, 3) << dimmed.name().toStdString();
    EXPECT_EQ(dimmed.red(), dimmed.blue());

    drag(text.topLeft(), text.bottomRight());
    ASSERT_TRUE(waitUntil([&] { return logged("OCR result: "); }, 15)) << app->standardError();
    EXPECT_EQ(overlaysShown(), 0u);

    std::string expected;
    for (const std::string& line : sentences)
        expected += line + "\n";
    const std::string read = clipboard();
    EXPECT_GE(test::characterAccuracy(expected, read), 0.95) << read;
    EXPECT_TRUE(logged("OCR engine: vision-documents")) << app->standardError(); // the Norwegian data is here
    const auto characters = QString::fromStdString(read).size();
    EXPECT_TRUE(logged("OCR result: " + std::to_string(characters) + " chars")) << app->standardError();

    // The clipboard monitor records it like any copy.
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5)) << app->standardError();
    const auto shown = brimla({"history", "show", history()[0]["id"].get<std::string>(), "--flavor", "text"});
    EXPECT_EQ(shown.out, read);
}

TEST_F(CaptureDesktopTest, EscapeOrAClickWithoutADragLeavesNoTrace)
{
    ChildProcess xclip("xclip", {"-quiet", "-selection", "clipboard"});
    xclip.writeToInput("copied before");
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5)) << app->standardError();
    const std::vector<std::string> before = visibleWindows(); // the tray icon

    ASSERT_TRUE(pressShortcutAndWaitForOverlay()) << app->standardError();
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return overlaysShown() == 0; }));

    ASSERT_TRUE(pressShortcutAndWaitForOverlay()) << app->standardError();
    xdotool(
        {"mousemove", QString::number(text.center().x()), QString::number(text.center().y()), "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return overlaysShown() == 0; }));

    test::spin(1.0);                     // a recognition, a clipboard write or a message would come meanwhile
    EXPECT_EQ(visibleWindows(), before); // no message either
    EXPECT_FALSE(logged("OCR result")) << app->standardError();
    EXPECT_EQ(clipboard(), "copied before");
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(marginPixel(), QColor(Qt::white));
}

TEST_F(CaptureDesktopTest, ASecondPressDuringACaptureOpensNothing)
{
    xdotool({"key", "ctrl+alt+o", "ctrl+alt+o"});
    ASSERT_TRUE(waitUntil([&] { return overlaysShown() == 1; })) << app->standardError();
    test::spin(0.5);
    EXPECT_EQ(overlaysShown(), 1u);
    // The second press reached the application as a shortcut, or the overlay had the keyboard.
    EXPECT_EQ(count("Capture requested") - count("Capture requested while one is under way"), 1u)
        << app->standardError();

    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return overlaysShown() == 0; }));
    ASSERT_TRUE(pressShortcutAndWaitForOverlay()) << app->standardError(); // not stuck
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return overlaysShown() == 0; }));
}

// Whether the X server shows the window (its map state is "IsViewable").
bool isMapped(const QWidget& widget)
{
    const auto info = test::runAndRead("xwininfo", {"-id", QString::number(widget.winId())});
    return info && info->find("IsViewable") != std::string::npos;
}

// Two screens side by side: an X server of its own (Xvfb gives Qt only one screen), with the dummy
// video driver's second output turned on to the right of the first. The capture reads the screen
// under the pointer, the second one, where another program shows the text.
class TwoScreenCaptureDesktopTest : public test::RunningAppTest {
protected:
    void SetUp() override
    {
        const auto config = home / "xorg.conf";
        test::writeFile(config,
                        "Section \"Device\"\n Identifier \"dummy\"\n Driver \"dummy\"\n VideoRam 64000\n"
                        "EndSection\n"
                        "Section \"Monitor\"\n Identifier \"monitor\"\n HorizSync 5.0 - 1000.0\n"
                        " VertRefresh 5.0 - 200.0\nEndSection\n"
                        "Section \"Screen\"\n Identifier \"screen\"\n Device \"dummy\"\n"
                        " Monitor \"monitor\"\n DefaultDepth 24\n"
                        " SubSection \"Display\"\n  Depth 24\n  Virtual 2304 1024\n EndSubSection\n"
                        "EndSection\n"
                        "Section \"ServerFlags\"\n Option \"AutoAddDevices\" \"false\"\nEndSection\n");
        server = std::make_unique<ChildProcess>(
            "Xorg", QStringList{"-displayfd", "1", "-config", QString::fromStdString(config.string()),
                                "-noreset", "-nolisten", "tcp", "-logfile",
                                QString::fromStdString((home / "xorg.log").string())});
        const auto number = server->waitForLine("", 20);
        ASSERT_TRUE(number && !number->empty()) << server->standardError();
        display = ":" + QString::fromStdString(*number);
        environment["DISPLAY"] = display;
        ASSERT_TRUE(run("xrandr", {"--output", "DUMMY0", "--mode", "1280x1024", "--pos", "0x0"}));
        ASSERT_TRUE(run("xrandr", {"--addmode", "DUMMY1", "1024x768"}));
        ASSERT_TRUE(run("xrandr", {"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"}));
    }

    std::optional<std::string> run(const QString& program, const QStringList& arguments)
    {
        return test::runOnDisplay(display, program, arguments);
    }

    std::unique_ptr<ChildProcess> server;
    QString display;
};

TEST_F(TwoScreenCaptureDesktopTest, ReadsTheRegionOnTheScreenUnderThePointer)
{
    const std::string line = "Pack my box with five dozen liquor jugs.";
    ChildProcess textWindow(test::testHelper("text-window"),
                            {"--at", "1400,200", "--pixel-size", "16", QString::fromStdString(line)},
                            {{"DISPLAY", display}});
    const auto ready = textWindow.waitForLine("ready");
    ASSERT_TRUE(ready) << textWindow.standardError();
    int x = 0, y = 0, width = 0, height = 0;
    std::istringstream(ready->substr(6)) >> x >> y >> width >> height;
    ASSERT_GT(x, 1280) << *ready << ": the text is on the second screen";

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    ASSERT_TRUE(run("xdotool", {"mousemove", "1600", "600"}));
    ChildProcess request(QString::fromStdString(test::builtProgram("src/brimla-clipboard")), {"--capture"},
                         environment);
    ASSERT_EQ(request.waitForExit(10), 0) << request.standardError();
    // The overlay covers the second screen, not the first.
    ASSERT_TRUE(waitUntil([&] {
        const auto sizes = test::visibleWindowSizes(app->pid(), display);
        return std::count(sizes.begin(), sizes.end(), "1024x768") == 1;
    })) << app->standardError();
    const auto sizes = test::visibleWindowSizes(app->pid(), display);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "1280x1024"), 0);

    run("xdotool", {"mousemove", QString::number(x), QString::number(y), "mousedown", "1"});
    run("xdotool", {"mousemove", QString::number(x + width / 2), QString::number(y + height / 2)});
    run("xdotool", {"mousemove", QString::number(x + width), QString::number(y + height), "mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "OCR result: "); }, 15)) << app->standardError();
    const std::string read = run("xclip", {"-o", "-selection", "clipboard"}).value_or("");
    EXPECT_GE(test::characterAccuracy(line, read), 0.95) << read << app->standardError();

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(10), 0);
}

// The screen reader in this process: its own windows are not in the picture, and come back.
TEST(X11ScreenReaderTest, LeavesThisApplicationsWindowsOutOfThePicture)
{
    // A program that takes 50 ms to paint, as a busy one would.
    ChildProcess other(test::testHelper("text-window"),
                       {"--at", "100,120", "--paint-delay", "50", "other program's text"});
    ASSERT_TRUE(other.waitForLine("ready")) << other.standardError();
    QWidget own(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    own.setAutoFillBackground(true);
    QPalette palette = own.palette();
    palette.setColor(QPalette::Window, Qt::red);
    own.setPalette(palette);
    own.setGeometry(105, 125, 60, 10); // over the other window's white margin
    own.show();
    ASSERT_TRUE(waitUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));
    test::spin(0.2);
    const auto screenPixel = [](const OCRImage& picture, int x, int y) {
        const auto* pixel = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
        return QColor(pixel[0], pixel[1], pixel[2]);
    };

    X11ScreenReader reader;
    const std::vector<CaptureScreen> screens = reader.screens();
    ASSERT_EQ(screens.size(), 1u);
    const QScreen* primary = QGuiApplication::primaryScreen();
    EXPECT_EQ(screens[0].name, primary->name().toStdString());
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(screens[0].scale, 1.0);

    using Read = Result<OCRImage, ScreenReadError>;
    std::optional<Read> read;
    reader.readScreen(screens[0], [&read](Read shot) { read = std::move(shot); });
    EXPECT_FALSE(isMapped(own)); // off the screen while the picture is taken
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    ASSERT_TRUE(*read) << read->error().description;
    const OCRImage& picture = read->value();
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 1024);
    EXPECT_EQ(screenPixel(picture, 120, 130), QColor(Qt::white));
    EXPECT_TRUE(own.isVisible()); // and back afterwards
    ASSERT_TRUE(waitUntil([&] { return own.windowHandle()->isExposed(); }));
    EXPECT_TRUE(isMapped(own));
    test::spin(0.2);

    // A window the application hides while the picture is being taken (a HUD message whose time
    // ran out) stays hidden; one it still shows comes back.
    QWidget message(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    message.setGeometry(400, 400, 80, 20);
    message.show();
    ASSERT_TRUE(waitUntil([&] { return message.windowHandle() && message.windowHandle()->isExposed(); }));
    read.reset();
    reader.readScreen(screens[0], [&read](Read shot) { read = std::move(shot); });
    EXPECT_FALSE(isMapped(message));
    message.hide();
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    ASSERT_TRUE(*read);
    ASSERT_TRUE(waitUntil([&] { return own.windowHandle()->isExposed(); }));
    EXPECT_FALSE(message.isVisible());
    EXPECT_FALSE(isMapped(message));
    EXPECT_TRUE(isMapped(own));

    // A window hidden just before (the history window, closed as a capture starts from it) is not
    // in the picture either: the window under it is given the time to paint itself again.
    own.hide();
    read.reset();
    reader.readScreen(screens[0], [&read](Read shot) { read = std::move(shot); });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    ASSERT_TRUE(*read);
    EXPECT_EQ(screenPixel(read->value(), 120, 130), QColor(Qt::white));
    EXPECT_FALSE(own.isVisible());

    // With none of its windows in the way, the picture is taken at once, as the screen shows it.
    test::spin(0.2);
    read.reset();
    reader.readScreen(screens[0], [&read](Read shot) { read = std::move(shot); });
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(*read);
    EXPECT_EQ(screenPixel(read->value(), 120, 130), QColor(Qt::white));
}

} // namespace
} // namespace brimla
