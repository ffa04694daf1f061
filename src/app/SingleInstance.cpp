#include "app/SingleInstance.h"

#include "base/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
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

// Per user (the runtime folder is the user's own) and per display (each has its own clipboard).
QString instanceBaseName()
{
    QString display = QString::fromLocal8Bit(std::getenv("DISPLAY"));
    display.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString folder = runtime && *runtime
                               ? QString::fromLocal8Bit(runtime)
                               : QDir::tempPath() + QStringLiteral("/brimla-%1").arg(getuid());
    QDir().mkpath(folder);
    return folder + QStringLiteral("/brimla-clipboard") + display;
}

constexpr int requestTimeoutMs = 2000;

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
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(requestTimeoutMs))
        return Error{"Brimla Clipboard is not running"};
    socket.write(QByteArray(request) + '\n');
    if (!socket.waitForBytesWritten(requestTimeoutMs))
        return Error{"Brimla Clipboard did not take the request"};
    // The answer says the instance understood the request and has scheduled the action.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(requestTimeoutMs))
            return Error{"Brimla Clipboard did not answer"};
    }
    if (socket.readLine().trimmed() != "ok")
        return Error{"Brimla Clipboard refused the request"};
    return Status::success();
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    const QString base = instanceBaseName();
    m_lockPath = base + QStringLiteral(".lock");
    m_socketPath = base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        close(m_lockFd);
}

void SingleInstance::readRequests(QLocalSocket& socket)
{
    while (socket.canReadLine()) {
        const QByteArray line = socket.readLine().trimmed();
        if (line == "activate") {
            emit anotherLaunch();
            continue;
        }
        const ActionName* found = nullptr;
        for (const ActionName& name : actionNames) {
            if (line == name.request)
                found = &name;
        }
        if (!found) {
            instanceLog().error("Unknown request from another launch: %s", line.left(80).constData());
            socket.write("unknown\n");
            continue;
        }
        socket.write("ok\n");
        emit actionRequested(found->action);
    }
}

bool SingleInstance::claim()
{
    m_lockFd = open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // The lock is ours, so a socket left here belongs to an instance that died.
        QLocalServer::removeServer(m_socketPath);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(m_socketPath))
            instanceLog().error("Cannot listen for later launches: %s",
                                m_server->errorString().toUtf8().constData());
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(*socket); });
            }
        });
        return true;
    }

    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(2000)) {
        socket.write("activate\n");
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

} // namespace brimla
