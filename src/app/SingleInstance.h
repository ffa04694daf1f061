#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace brimla {

// One instance per user and display. The first launch holds a lock file and listens on a local
// socket beside it; a later launch finds the lock taken, tells the first through the socket and
// exits.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance; false when another one runs (it has been told).
    bool claim();
    QString socketPath() const { return m_socketPath; }

signals:
    // Another launch happened while this instance runs.
    void anotherLaunch();

private:
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace brimla
