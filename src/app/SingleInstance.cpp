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

} // namespace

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
                emit anotherLaunch();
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
