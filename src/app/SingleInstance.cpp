#include "app/SingleInstance.h"

#include "adapters/linux/files/PosixFiles.h"
#include "app/LocalLineSocket.h"
#include "base/Log.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brimla {
namespace {

const Logger& instanceLog()
{
    static const Logger logger("App");
    return logger;
}

// The display a DISPLAY value names, as "host:number": the screen is left out (all screens of a
// display share its clipboard), and "unix" as the host or the protocol is the local display, as is
// no host at all. Another host, "localhost" too, is a display of its own.
QString canonicalDisplay(QString display)
{
    if (display.startsWith(QLatin1String("unix/")))
        display.remove(0, 5);
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return display;
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0)
        number.truncate(dot);
    return host + QLatin1Char(':') + number;
}

// Per user and per display (each has its own clipboard). The runtime folder is the user's own;
// without one, a folder of the user's own in the shared temporary folder, which another user
// could have made first to listen in on the requests.
Result<QString> instanceBaseName()
{
    QString display = canonicalDisplay(QString::fromLocal8Bit(std::getenv("DISPLAY")));
    display.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    QString folder;
    if (runtime && *runtime) {
        folder = QString::fromLocal8Bit(runtime);
        QDir().mkpath(folder);
    } else {
        folder = QDir::tempPath() + QStringLiteral("/brimla-%1").arg(getuid());
        if (const Status claimed = claimPrivateFolder(QFile::encodeName(folder).toStdString()); !claimed)
            return claimed.error();
    }
    return folder + QStringLiteral("/brimla-clipboard") + display;
}

constexpr std::chrono::milliseconds requestTimeout{2000};

struct ActionName {
    SingleInstance::Action action;
    const char* request; // the line on the socket
    const char* option;  // the command-line option
};
constexpr ActionName actionNames[] = {
    {SingleInstance::Action::picker, "picker", "--picker"},
    {SingleInstance::Action::capture, "capture", "--capture"},
    {SingleInstance::Action::askSelection, "ask-selection", "--ask-selection"},
    {SingleInstance::Action::history, "history", "--history"},
};

} // namespace

std::optional<SingleInstance::Action> SingleInstance::actionFromOption(const std::string& option)
{
    for (const ActionName& name : actionNames) {
        if (option == name.option)
            return name.action;
    }
    return std::nullopt;
}

Status SingleInstance::requestAction(Action action)
{
    const char* request = "";
    for (const ActionName& name : actionNames) {
        if (name.action == action)
            request = name.request;
    }
    if (!m_noFolderReason.empty())
        return Error{"Brimla Clipboard cannot be reached: " + m_noFolderReason};
    // The answer says the instance understood the request and has scheduled the action.
    const auto answer =
        exchangeLocalLine(QFile::encodeName(m_socketPath).toStdString(), request, true, requestTimeout);
    if (!answer && answer.error() == LineExchangeFailure::notListening)
        return Error{"Brimla Clipboard is not running"};
    if (!answer && answer.error() == LineExchangeFailure::notSent)
        return Error{"Brimla Clipboard did not take the request"};
    if (!answer)
        return Error{"Brimla Clipboard did not answer"};
    if (answer.value() != "ok")
        return Error{"Brimla Clipboard refused the request"};
    return Status::success();
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    const Result<QString> base = instanceBaseName();
    if (!base) {
        m_noFolderReason = base.error().description;
        return;
    }
    m_lockPath = base.value() + QStringLiteral(".lock");
    m_socketPath = base.value() + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    delete m_server;
    if (m_lockFd >= 0)
        close(m_lockFd);
}

void SingleInstance::handleRequest(const std::string& line, const Answer& answer)
{
    if (line == "activate") {
        emit anotherLaunch();
        return;
    }
    // Whether the instance's event loop answers, with nothing done.
    if (line == "ping") {
        answer("ok");
        return;
    }
    const ActionName* found = nullptr;
    for (const ActionName& name : actionNames) {
        if (line == name.request)
            found = &name;
    }
    if (!found) {
        instanceLog().error("Unknown request from another launch: %s", line.substr(0, 80).c_str());
        answer("unknown");
        return;
    }
    answer("ok");
    emit actionRequested(found->action);
}

bool SingleInstance::claim()
{
    if (!m_noFolderReason.empty()) {
        // Better one instance too many than a lock and a socket where another user can reach them.
        instanceLog().error("Cannot make sure only one instance runs: %s", m_noFolderReason.c_str());
        return true;
    }
    m_lockFd = open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // The lock is ours, so a socket left here belongs to an instance that died: listening
        // replaces it.
        m_server = new LocalLineServer(
            [this](const std::string& line, const Answer& answer) { handleRequest(line, answer); }, this);
        const Status listening = m_server->listen(QFile::encodeName(m_socketPath).toStdString());
        if (!listening)
            instanceLog().error("Cannot listen for later launches: %s",
                                listening.error().description.c_str());
        return true;
    }

    (void)exchangeLocalLine(QFile::encodeName(m_socketPath).toStdString(), "activate", false, requestTimeout);
    return false;
}

} // namespace brimla
