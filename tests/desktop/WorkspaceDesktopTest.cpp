// The application in front and activation, from the window manager's properties.

#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/X11Workspace.h"
#include "base/ApplicationID.h"
#include "support/DesktopSupport.h"
#include "support/TempDir.h"

#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brimla {
namespace {

using test::ChildProcess;
using test::waitUntil;

class WorkspaceDesktopTest : public ::testing::Test {
protected:
    std::unique_ptr<ChildProcess> startWindow(const QString& title)
    {
        auto window = std::make_unique<ChildProcess>(
            test::testHelper("paste-target"),
            QStringList{"--title", title, "--output",
                        QString::fromStdString((dir / title.toStdString()).string())});
        EXPECT_TRUE(window->waitForLine("ready")) << window->standardError();
        return window;
    }

    bool isInFront(const ChildProcess& process)
    {
        const auto front = workspace.frontmostApplication();
        return front && front->processIdentifier() == process.pid();
    }

    test::TempDir dir;
    QtMainQueue queue;
    X11Workspace workspace{queue, applicationID};
};

TEST_F(WorkspaceDesktopTest, KnowsTheApplicationInFrontAndHearsOfActivations)
{
    ASSERT_TRUE(workspace.isConnected());
    std::vector<std::shared_ptr<RunningApplication>> activated;
    workspace.addActivationObserver(
        [&](const std::shared_ptr<RunningApplication>& app) { activated.push_back(app); });

    auto first = startWindow("First");
    // Keep the application seen in front: asked again, the window manager may be between two
    // windows and answer none.
    std::shared_ptr<RunningApplication> front;
    ASSERT_TRUE(waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->processIdentifier() == first->pid();
    }));
    EXPECT_EQ(front->activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(front->bundleIdentifier().has_value());
    EXPECT_TRUE(front->localizedName().has_value());
    EXPECT_FALSE(front->isTerminated());
    ASSERT_TRUE(waitUntil(
        [&] { return !activated.empty() && activated.back()->processIdentifier() == first->pid(); }));

    auto second = startWindow("Second");
    ASSERT_TRUE(waitUntil([&] { return isInFront(*second); }));
    ASSERT_TRUE(waitUntil([&] { return activated.back()->processIdentifier() == second->pid(); }));

    // The applications as the notifications gave them; copies, since more notifications arrive
    // while the test waits and the list grows.
    const auto notified = [&](const ChildProcess& process) {
        for (const auto& app : activated) {
            if (app->processIdentifier() == process.pid())
                return app;
        }
        return std::shared_ptr<RunningApplication>();
    };
    const auto firstApp = notified(*first);
    const auto secondApp = notified(*second);
    ASSERT_TRUE(firstApp && secondApp);

    // Bringing the first back is a request the window manager carries out a little later.
    firstApp->activate();
    EXPECT_TRUE(waitUntil([&] { return isInFront(*first); }));

    EXPECT_FALSE(secondApp->isTerminated());
    second->signal(SIGTERM);
    ASSERT_TRUE(second->waitForExit());
    EXPECT_TRUE(secondApp->isTerminated());
}

TEST_F(WorkspaceDesktopTest, WindowsWithoutAProcessIDAreToldApartByTheirWindow)
{
    ASSERT_TRUE(workspace.isConnected());
    // Each window is seen in front, then loses its _NET_WM_PID, as windows of some X clients lack it.
    const auto windowWithoutPid = [&](const ChildProcess& process) -> std::uint64_t {
        std::shared_ptr<RunningApplication> front;
        EXPECT_TRUE(waitUntil([&] {
            front = workspace.frontmostApplication();
            return front && front->processIdentifier() == process.pid();
        }));
        if (!front)
            return 0;
        const QString id = QString::number(front->windowIdentifier());
        EXPECT_TRUE(test::runAndRead("xprop", {"-id", id, "-remove", "_NET_WM_PID"}));
        return front->windowIdentifier();
    };
    auto first = startWindow("First");
    const std::uint64_t firstWindow = windowWithoutPid(*first);
    auto second = startWindow("Second");
    const std::uint64_t secondWindow = windowWithoutPid(*second);
    ASSERT_NE(firstWindow, 0u);
    ASSERT_NE(secondWindow, 0u);
    ASSERT_NE(firstWindow, secondWindow);

    const auto firstApp = workspace.applicationForWindow(static_cast<std::uint32_t>(firstWindow));
    const auto secondApp = workspace.applicationForWindow(static_cast<std::uint32_t>(secondWindow));
    ASSERT_TRUE(firstApp && secondApp);
    EXPECT_EQ(firstApp->processIdentifier(), 0);
    EXPECT_EQ(secondApp->processIdentifier(), 0);
    EXPECT_EQ(firstApp->windowIdentifier(), firstWindow);
    EXPECT_FALSE(isSameApplication(*firstApp, *secondApp));
    EXPECT_TRUE(isSameApplication(*firstApp,
                                  *workspace.applicationForWindow(static_cast<std::uint32_t>(firstWindow))));
}

TEST_F(WorkspaceDesktopTest, OwnWindowsCarryTheOwnIdentifier)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Own window"));
    window.show();
    window.activateWindow();
    std::shared_ptr<RunningApplication> front;
    ASSERT_TRUE(waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->processIdentifier() == getpid();
    }));
    EXPECT_EQ(front->bundleIdentifier(), applicationID);
}

} // namespace
} // namespace brimla
