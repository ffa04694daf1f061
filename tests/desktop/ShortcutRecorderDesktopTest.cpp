// The shortcut recorder and its clear button on a real X display: keys typed with xdotool, and
// screenshots in light and dark under <build>/artifacts/.

#include "adapters/x11/XKBKeyboardLayout.h"
#include "support/DesktopSupport.h"
#include "support/Process.h"
#include "ui/ClearShortcutButton.h"
#include "ui/ShortcutRecorderView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::waitUntil;

void xdotool(const QStringList& arguments)
{
    ASSERT_TRUE(test::runAndRead("xdotool", arguments)) << arguments.join(' ').toStdString();
}

QPalette paletteFor(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    return palette;
}

class RecorderWindow {
public:
    explicit RecorderWindow(const KeyboardLayout& layout, bool dark)
        : recorder(new ShortcutRecorderView(layout)), recording(new ShortcutRecorderView(layout)),
          clear(new ClearShortcutButton), hoveredClear(new ClearShortcutButton)
    {
        window.setPalette(paletteFor(dark));
        window.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&window);
        for (QWidget* each : std::initializer_list<QWidget*>{recorder, clear, recording, hoveredClear})
            row->addWidget(each);
        window.setWindowTitle(QStringLiteral("Shortcut recorder"));
    }

    QWidget window;
    ShortcutRecorderView* recorder;
    ShortcutRecorderView* recording;
    ClearShortcutButton* clear;
    ClearShortcutButton* hoveredClear;
};

class ShortcutRecorderDesktopTest : public ::testing::Test {
protected:
    XKBKeyboardLayout layout;
};

TEST_F(ShortcutRecorderDesktopTest, RecordsOnlyChordsWithCtrlOrSuperAndNeverTheLocks)
{
    RecorderWindow shown(layout, false);
    std::vector<StoredShortcut> recorded;
    shown.recorder->setOnChanged([&](const StoredShortcut& shortcut) { recorded.push_back(shortcut); });
    shown.window.show();
    ASSERT_TRUE(waitUntil([&] { return shown.window.isActiveWindow(); }));
    EXPECT_EQ(shown.recorder->size(), QSize(140, 24));

    const auto clickRecorder = [&] {
        const QPoint centre = shown.recorder->mapToGlobal(shown.recorder->rect().center());
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        ASSERT_TRUE(waitUntil([&] { return shown.recorder->isRecording(); }));
    };
    clickRecorder();
    xdotool({"key", "Escape", "shift+a", "alt+a", "BackSpace", "a"});
    test::spin(0.2);
    EXPECT_TRUE(shown.recorder->isRecording());
    EXPECT_TRUE(recorded.empty());

    xdotool({"key", "ctrl+shift+k"});
    ASSERT_TRUE(waitUntil([&] { return !recorded.empty(); }));
    EXPECT_FALSE(shown.recorder->isRecording());
    EXPECT_EQ(recorded.back(), (StoredShortcut{40, 0x120000}));

    // Caps Lock and Num Lock on: neither reaches the shortcut. Super is ⌃.
    xdotool({"key", "Caps_Lock", "Num_Lock"});
    clickRecorder();
    xdotool({"key", "super+alt+F5"});
    const bool recordedWithLocks = waitUntil([&] { return recorded.size() == 2; });
    xdotool({"key", "Caps_Lock", "Num_Lock"});
    ASSERT_TRUE(recordedWithLocks);
    EXPECT_EQ(recorded.back(), (StoredShortcut{96, 0xC0000}));

    // Leaving the control ends recording without a shortcut.
    clickRecorder();
    shown.clear->setFocusPolicy(Qt::StrongFocus);
    shown.clear->setFocus();
    EXPECT_TRUE(waitUntil([&] { return !shown.recorder->isRecording(); }));
    xdotool({"key", "ctrl+b"});
    test::spin(0.2);
    EXPECT_EQ(recorded.size(), 2u);
}

// Qt moves the focus on Tab and Shift+Tab before the control sees them; while recording they stay
// with it (a plain or shift-only key is no shortcut, and recording goes on), and with Ctrl or Super
// they are recorded.
TEST_F(ShortcutRecorderDesktopTest, TabAndShiftTabAreKeysToRecordNotFocusMoves)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* recorder = new ShortcutRecorderView(layout);
    auto* after = new QLineEdit;
    for (QWidget* each : std::initializer_list<QWidget*>{before, recorder, after})
        row->addWidget(each);
    std::vector<StoredShortcut> recorded;
    recorder->setOnChanged([&](const StoredShortcut& shortcut) { recorded.push_back(shortcut); });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));

    const QPoint centre = recorder->mapToGlobal(recorder->rect().center());
    const auto chords = {std::make_pair("super+Tab", StoredShortcut{48, 0x40000}),
                         std::make_pair("super+shift+Tab", StoredShortcut{48, 0x60000}),
                         std::make_pair("ctrl+shift+Tab", StoredShortcut{48, 0x120000})};
    for (const auto& [chord, expected] : chords) {
        SCOPED_TRACE(chord);
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
        // Keys arrive in order: the chord is recorded only if Tab and Shift+Tab left recording on.
        const std::size_t count = recorded.size();
        xdotool({"key", "Tab", "shift+Tab", chord});
        ASSERT_TRUE(waitUntil([&] { return recorded.size() == count + 1; }));
        EXPECT_EQ(recorded.back(), expected);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_TRUE(recorder->hasFocus());
    }

    // Not recording, Tab moves the focus on as usual.
    xdotool({"key", "Tab"});
    EXPECT_TRUE(waitUntil([&] { return after->hasFocus(); }));
}

TEST_F(ShortcutRecorderDesktopTest, ScreenshotsInLightAndDark)
{
    for (const bool dark : {false, true}) {
        RecorderWindow shown(layout, dark);
        shown.recorder->setShortcut({9, 0x180000});
        shown.window.show();
        ASSERT_TRUE(waitUntil([&] { return shown.window.isActiveWindow(); }));
        // The second recorder is recording, the second button has the pointer over it.
        const QPoint centre = shown.recording->mapToGlobal(shown.recording->rect().center());
        xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        ASSERT_TRUE(waitUntil([&] { return shown.recording->isRecording(); }));
        const QPoint over = shown.hoveredClear->mapToGlobal(shown.hoveredClear->rect().center());
        xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())});
        ASSERT_TRUE(waitUntil([&] { return shown.hoveredClear->isHovered(); }));
        test::spin(0.1);

        const QImage image = test::screenshot(shown.window, dark ? "shortcut-recorder-dark.png"
                                                                 : "shortcut-recorder-light.png");
        // The hovered button is drawn in its red, the other one is not.
        const QColor red = dark ? QColor(0xF7, 0xA1, 0xA6) : QColor(0xAA, 0x18, 0x22);
        const auto pixelAt = [&](QWidget* widget, QPoint offset) {
            return image.pixelColor(widget->mapTo(&shown.window, widget->rect().center() + offset));
        };
        EXPECT_EQ(pixelAt(shown.hoveredClear, {0, 5}).rgb(), red.rgb());
        EXPECT_NE(pixelAt(shown.clear, {0, 5}).rgb(), red.rgb());
        // The recording control is tinted with the accent colour; the idle one is not.
        const QColor tint = pixelAt(shown.recording, {-60, -8});
        EXPECT_GT(tint.blue(), tint.red()) << tint.name().toStdString();
        const QColor idle = pixelAt(shown.recorder, {-60, -8});
        EXPECT_LE(std::abs(idle.blue() - idle.red()), 4) << idle.name().toStdString();
    }
}

} // namespace
} // namespace brimla
