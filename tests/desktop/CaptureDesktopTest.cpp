// Text capture in the real application: another program shows English and Norwegian text, the
// OCR shortcut is pressed with xdotool and a rectangle dragged over the text on the overlay.

#include "support/DesktopSupport.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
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

// The text with every run of white space made one space, ends trimmed: line breaks and paragraph
// gaps are layout, not characters read right or wrong.
std::u32string words(const std::string& text)
{
    const std::u32string scalars = QString::fromStdString(text).toStdU32String();
    std::u32string result;
    for (const char32_t c : scalars) {
        const bool space = c == U' ' || c == U'\n' || c == U'\t' || c == U'\r';
        if (!space)
            result += c;
        else if (!result.empty() && result.back() != U' ')
            result += U' ';
    }
    while (!result.empty() && result.back() == U' ')
        result.pop_back();
    return result;
}

// The share of the expected characters read right: 1 − edit distance / length.
double accuracy(const std::string& expected, const std::string& read)
{
    const std::u32string a = words(expected);
    const std::u32string b = words(read);
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return 1.0 - static_cast<double>(previous[b.size()]) / static_cast<double>(a.size());
}

std::string xdotool(const QStringList& arguments)
{
    return test::runAndRead("xdotool", arguments).value_or("");
}

class CaptureDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        app = std::make_unique<ChildProcess>(
            QString::fromStdString(test::builtProgram("src/brimla-clipboard")), QStringList{}, environment);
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

    bool logged(const std::string& line) { return app->standardError().find(line) != std::string::npos; }
    std::size_t count(const std::string& line)
    {
        const std::string log = app->standardError();
        std::size_t found = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++found;
        return found;
    }

    nlohmann::json history()
    {
        const auto listed = test::runProcess(
            {test::builtProgram("src/brimla"), "--store",
             (home / "data" / "Brimla Clipboard" / "clipboard.store").string(), "history", "list", "--json"});
        EXPECT_EQ(listed.exitStatus, 0) << listed.err;
        return nlohmann::json::parse(listed.out.empty() ? "[]" : listed.out);
    }

    std::string clipboard()
    {
        return test::runAndRead("xclip", {"-o", "-selection", "clipboard"}).value_or("");
    }

    // The sizes of the application's windows on screen, "WIDTHxHEIGHT" each (the tray icon's too).
    std::vector<std::string> visibleWindows()
    {
        std::vector<std::string> sizes;
        std::istringstream ids(xdotool({"search", "--onlyvisible", "--pid", QString::number(app->pid())}));
        for (std::string id; ids >> id;) {
            const std::string geometry = xdotool({"getwindowgeometry", QString::fromStdString(id)});
            const auto at = geometry.find("Geometry: ");
            if (at != std::string::npos)
                sizes.push_back(geometry.substr(at + 10, geometry.find('\n', at) - at - 10));
        }
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }
    std::size_t overlaysShown()
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const std::string full = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        const auto windows = visibleWindows();
        return static_cast<std::size_t>(std::count(windows.begin(), windows.end(), full));
    }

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

    test::TempDir home;
    std::map<QString, QString> environment{
        {"HOME", QString::fromStdString(home.path().string())},
        {"XDG_DATA_HOME", QString::fromStdString((home / "data").string())},
        {"XDG_CONFIG_HOME", QString::fromStdString((home / "config").string())},
        {"XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string())},
        {"BRIMLA_LOG_STDERR", "1"},
    };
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
    EXPECT_GE(accuracy(expected, read), 0.95) << read;
    EXPECT_TRUE(logged("OCR engine: vision-documents")) << app->standardError(); // the Norwegian data is here
    const auto characters = QString::fromStdString(read).size();
    EXPECT_TRUE(logged("OCR result: " + std::to_string(characters) + " chars")) << app->standardError();

    // The clipboard monitor records it like any copy.
    ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5)) << app->standardError();
    const auto shown =
        test::runProcess({test::builtProgram("src/brimla"), "--store",
                          (home / "data" / "Brimla Clipboard" / "clipboard.store").string(), "history",
                          "show", history()[0]["id"].get<std::string>(), "--flavor", "text"});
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

} // namespace
} // namespace brimla
