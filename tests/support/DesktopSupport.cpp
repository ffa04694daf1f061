/*
 * Drives the real X session for tests: waitUntil runs Qt's event loop in short rounds until a
 * condition holds or time runs out, and every other wait here is built on it. ChildProcess and
 * runAndRead run other programs, collecting their output while the loop keeps running. Window
 * sizes come from xdotool's printed output. startPasteTarget combines these to launch a helper
 * window and wait until the workspace reports it as frontmost. Screenshots are grabbed from the
 * screen and saved under the build's artifacts folder.
 */
#include "support/DesktopSupport.h"

#include "platform/Workspace.h"
#include "support/Process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

namespace brimla::test {

// The condition is checked before the clock, so one that holds at once returns true without
// running events; each later round runs events for up to 10 ms and sleeps 2 ms, and 5.0 seconds
// becomes a 5000 ms limit.
bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > static_cast<qint64>(seconds * 1000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void spin(double seconds)
{
    // The condition never holds, so this always runs the full time and ignores the false result.
    waitUntil([] { return false; }, seconds);
}

// For a display ":2" this runs "env DISPLAY=:2 program args…", so only the child sees the other
// display; the two prepends give that order.
std::optional<std::string> runOnDisplay(const QString& display, const QString& program, QStringList arguments)
{
    if (display.isEmpty())
        return runAndRead(program, arguments);
    arguments.prepend(program);
    arguments.prepend("DISPLAY=" + display);
    return runAndRead("env", arguments);
}

std::vector<std::string> visibleWindowSizes(qint64 pid, const QString& display)
{
    std::vector<std::string> sizes;
    // xdotool prints matching window ids separated by whitespace; a failed run reads as "" and
    // yields no sizes.
    std::istringstream ids(
        runOnDisplay(display, "xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
            .value_or(""));
    for (std::string id; ids >> id;) {
        const std::string geometry =
            runOnDisplay(display, "xdotool", {"getwindowgeometry", QString::fromStdString(id)}).value_or("");
        // From a line such as "  Geometry: 1920x1080" this takes the text after the 10-character
        // label up to the newline, "1920x1080".
        const auto at = geometry.find("Geometry: ");
        if (at != std::string::npos)
            sizes.push_back(geometry.substr(at + 10, geometry.find('\n', at) - at - 10));
    }
    // Sorted so that comparisons do not depend on the order xdotool lists windows.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

std::size_t screenSizedWindows(qint64 pid)
{
    // The primary screen's size in the same "WxH" form, e.g. "1920x1080", matched against windows
    // on the session's display.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const std::string full = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    const auto sizes = visibleWindowSizes(pid);
    return static_cast<std::size_t>(std::count(sizes.begin(), sizes.end(), full));
}

QString testHelper(const QString& name)
{
    return QString::fromStdString(builtProgram("tests/" + name.toStdString()));
}

// Given variables are laid over a copy of this process's environment; with none, QProcess's
// default is kept. A start that fails within 5 s is not reported here.
ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const std::map<QString, QString>& environment)
{
    if (!environment.empty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            variables.insert(name, value);
        m_process.setProcessEnvironment(variables);
    }
    m_process.start(program, arguments);
    m_process.waitForStarted(5000);
}

// Terminates first, giving 5 s (with the event loop running) to exit, and kills only if that
// fails.
ChildProcess::~ChildProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!waitForExit(5.0)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

// Output accumulates in m_output across calls and the scan restarts at its beginning each round; a
// match erases everything up to and including its line, earlier non-matching lines too. The wait
// also ends, with none, once the process has exited.
std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix, double seconds)
{
    std::optional<std::string> found;
    waitUntil(
        [&] {
            m_output += m_process.readAllStandardOutput().toStdString();
            std::size_t start = 0;
            for (std::size_t end; (end = m_output.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string line = m_output.substr(start, end - start);
                // rfind at position 0 is a starts-with test.
                if (line.rfind(prefix, 0) == 0) {
                    found = line;
                    m_output.erase(0, end + 1);
                    return true;
                }
            }
            return m_process.state() == QProcess::NotRunning;
        },
        seconds);
    return found;
}

// Each read empties QProcess's buffer, so the text is kept in m_error to return everything so far.
std::string ChildProcess::standardError()
{
    m_error += m_process.readAllStandardError().toStdString();
    return m_error;
}

// Closing the write channel gives the child end of file, which is the default.
void ChildProcess::writeToInput(const std::string& text, bool close)
{
    m_process.write(text.data(), static_cast<qint64>(text.size()));
    m_process.waitForBytesWritten(2000);
    if (close)
        m_process.closeWriteChannel();
}

void ChildProcess::signal(int signalNumber)
{
    // processId is 0 when no process runs, and then no signal is sent.
    if (m_process.processId() > 0)
        ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
}

// None on timeout and on a crash; standard error is collected before returning so standardError
// holds all of it.
std::optional<int> ChildProcess::waitForExit(double seconds)
{
    if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, seconds))
        return std::nullopt;
    standardError();
    return m_process.exitStatus() == QProcess::NormalExit ? std::optional<int>(m_process.exitCode())
                                                          : std::nullopt;
}

// Output is read every round so a full pipe cannot stall the child, and once more after the loop
// for bytes that came with the exit. A timeout kills the child; a non-zero exit code also gives
// none.
std::optional<std::string> runAndRead(const QString& program, const QStringList& arguments, double seconds)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return std::nullopt;
    std::string output;
    const bool finished = waitUntil(
        [&] {
            output += process.readAllStandardOutput().toStdString();
            return process.state() == QProcess::NotRunning;
        },
        seconds);
    output += process.readAllStandardOutput().toStdString();
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return output;
}

// The helper prints "ready <window id>"; substr(6) drops "ready ", so "ready 41943047" gives
// "41943047". The test then waits until the frontmost application has the child's pid.
PasteTarget startPasteTarget(Workspace& workspace, const std::filesystem::path& folder,
                             const std::string& title, const QStringList& options)
{
    PasteTarget target;
    target.output = folder / (title + ".txt");
    target.process = std::make_unique<ChildProcess>(
        testHelper("paste-target"), QStringList{"--title", QString::fromStdString(title), "--output",
                                                QString::fromStdString(target.output.string())} +
                                        options);
    const auto ready = target.process->waitForLine("ready ");
    EXPECT_TRUE(ready) << target.process->standardError();
    if (ready)
        target.windowID = QString::fromStdString(ready->substr(6));
    EXPECT_TRUE(waitUntil([&] {
        target.app = workspace.frontmostApplication();
        return target.app && target.app->processIdentifier() == target.process->pid();
    }));
    return target;
}

// Repaints first so the grab shows current content; grabWindow takes coordinates relative to the
// screen's origin, hence the subtraction. A failed save fails the expectation, but the image is
// still returned.
QImage screenshot(QWidget& widget, const std::string& artifactName)
{
    widget.repaint();
    const QRect frame = widget.geometry();
    const QImage image =
        widget.screen()
            ->grabWindow(0, frame.x() - widget.screen()->geometry().x(),
                         frame.y() - widget.screen()->geometry().y(), frame.width(), frame.height())
            .toImage();
    const std::filesystem::path artifacts = builtProgram("artifacts");
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(image.save(QString::fromStdString((artifacts / artifactName).string())));
    return image;
}

} // namespace brimla::test
