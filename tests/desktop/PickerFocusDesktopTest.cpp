// The quick picker of the running application on an X server where the focus is refused to it (a
// window manager's focus-stealing rules, played by focus-keeper): the panel must hold the keyboard
// itself, give it back when it closes, and close on a click outside it. The session's display has
// a window manager that grants the focus, so this runs on an X server of its own.

#include "desktop/RunningAppTest.h"
#include "support/DesktopSupport.h"
#include "support/Files.h"
#include "support/Process.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

class PickerFocusDesktopTest : public test::RunningAppTest {
protected:
    void SetUp() override
    {
        xvfb = std::make_unique<ChildProcess>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        const auto number = xvfb->waitForLine("");
        ASSERT_TRUE(number && !number->empty()) << xvfb->standardError();
        display = ":" + QString::fromStdString(*number);
        environment["DISPLAY"] = display;
    }

    bool run(const QString& program, const QStringList& arguments)
    {
        return test::runOnDisplay(display, program, arguments).has_value();
    }
    std::size_t pickersOnScreen(ChildProcess& app)
    {
        const auto ids = test::runOnDisplay(
            display, "xdotool",
            {"search", "--onlyvisible", "--name", "picker", "--pid", QString::number(app.pid())});
        return ids ? static_cast<std::size_t>(std::count(ids->begin(), ids->end(), '\n')) : 0;
    }
    std::size_t count(ChildProcess& app, const std::string& what)
    {
        const std::string text = app.standardError();
        std::size_t found = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    }

    std::unique_ptr<ChildProcess> xvfb;
    QString display;
};

TEST_F(PickerFocusDesktopTest, HoldsTheKeyboardWhereTheWindowManagerRefusesTheFocusAndLetsGoWhenClosed)
{
    // The editor has the focus, and whenever another window takes it, it is given back at once.
    const auto output = home / "Editor.txt";
    ChildProcess editor(test::testHelper("paste-target"),
                        {"--title", "Editor", "--output", QString::fromStdString(output.string())},
                        {{"DISPLAY", display}});
    const auto ready = editor.waitForLine("ready ");
    ASSERT_TRUE(ready) << editor.standardError();
    ChildProcess keeper(test::testHelper("focus-keeper"), {QString::fromStdString(ready->substr(6))},
                        {{"DISPLAY", display}});
    ASSERT_TRUE(keeper.waitForLine("keeping")) << keeper.standardError();

    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
        << app->standardError();
    ASSERT_EQ(brimla({"history", "add", "older", "newest"}).exitStatus, 0);

    // Twice in a row, closed by a choice and by Escape.
    const std::vector<std::pair<QString, std::string>> closings{{"2", "older"}, {"Escape", "older"}};
    for (std::size_t opened = 1; opened <= closings.size(); ++opened) {
        const auto& [key, received] = closings[opened - 1];
        ASSERT_TRUE(run("xdotool", {"key", "ctrl+alt+v"}));
        ASSERT_TRUE(waitUntil([&] { return count(*app, "it holds the keyboard instead") == opened; }))
            << app->standardError();
        ASSERT_TRUE(run("xdotool", {"key", key}));
        EXPECT_TRUE(waitUntil([&] { return pickersOnScreen(*app) == 0; })) << key.toStdString();
        EXPECT_TRUE(waitUntil([&] { return test::readFile(output) == received; }))
            << "received: " << test::readFile(output);
    }

    // The keyboard is the editor's again.
    ASSERT_TRUE(run("xdotool", {"type", "--delay", "20", "!"}));
    EXPECT_TRUE(waitUntil([&] { return test::readFile(output) == "older!"; }))
        << "received: " << test::readFile(output);

    // A click on the desktop, which moves no focus, closes it, and the keyboard goes back too.
    ASSERT_TRUE(run("xdotool", {"key", "ctrl+alt+v"}));
    ASSERT_TRUE(waitUntil([&] { return count(*app, "it holds the keyboard instead") == 3; }))
        << app->standardError();
    ASSERT_TRUE(run("xdotool", {"mousemove", "1000", "750", "click", "1"}));
    EXPECT_TRUE(waitUntil([&] { return pickersOnScreen(*app) == 0; }));
    ASSERT_TRUE(run("xdotool", {"type", "--delay", "20", "?"}));
    EXPECT_TRUE(waitUntil([&] { return test::readFile(output) == "older!?"; }))
        << "received: " << test::readFile(output);
}

} // namespace
} // namespace brimla
