#pragma once

// Helpers for tests on the real X display: waiting while Qt's event loop runs (this process may
// own the clipboard, and only a running event loop serves it to others), and other X clients run
// as child processes.

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimla {
class RunningApplication;
class Workspace;
} // namespace brimla

namespace brimla::test {

// Runs the event loop until the condition holds (true) or `seconds` pass (false).
bool waitUntil(const std::function<bool()>& condition, double seconds = 5.0);
// Runs the event loop for this long.
void spin(double seconds);

// A program of this build's tests folder, e.g. "clipboard-owner".
QString testHelper(const QString& name);

// The sizes of a process's windows on screen, "WIDTHxHEIGHT" each, sorted (a tray icon's too).
// On another X server than the session's when `display` is given (":N").
std::vector<std::string> visibleWindowSizes(qint64 pid, const QString& display = {});
// How many of them are as large as the screen: the capture overlay.
std::size_t screenSizedWindows(qint64 pid);

// Another X client for the length of a test; terminated and reaped when it goes.
class ChildProcess final {
public:
    ChildProcess(const QString& program, const QStringList& arguments,
                 const std::map<QString, QString>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line of standard output that starts with `prefix`, waiting up to `seconds`.
    std::optional<std::string> waitForLine(const std::string& prefix, double seconds = 10.0);
    // Everything written to standard error so far.
    std::string standardError();
    void writeToInput(const std::string& text, bool close = true);
    void signal(int signalNumber);
    // Waits (running the event loop) until it exits; its exit code, or none when it did not.
    std::optional<int> waitForExit(double seconds = 10.0);
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    std::string m_output;
    std::string m_error;
};

// Runs a program to its end while the event loop runs; its standard output, or none on failure.
// runOnDisplay runs it on another X server (":N"; the session's when empty).
std::optional<std::string> runAndRead(const QString& program, const QStringList& arguments,
                                      double seconds = 10.0);
std::optional<std::string> runOnDisplay(const QString& display, const QString& program,
                                        QStringList arguments);

// A paste-target window: another X client, with a text field that writes what is pasted into it
// to `output`.
struct PasteTarget {
    std::unique_ptr<ChildProcess> process;
    std::filesystem::path output;
    std::shared_ptr<RunningApplication> app; // as the workspace sees it once it is in front
    QString windowID;                        // its X window, in decimal, for xdotool
};
// Starts one titled `title`, writing to <folder>/<title>.txt, and waits until it is in front.
// `options` are more of paste-target's options (--rich, --text TEXT).
PasteTarget startPasteTarget(Workspace& workspace, const std::filesystem::path& folder,
                             const std::string& title, const QStringList& options = {});

// The widget as it is on screen, saved as build/artifacts/<artifactName> for people to look at.
QImage screenshot(QWidget& widget, const std::string& artifactName);

} // namespace brimla::test
