#pragma once

#include "base/Result.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

class LocalLineServer;

// One instance per user and display. The first launch holds a lock file and listens on a local
// socket beside it; a later launch finds the lock taken, tells the first through the socket and
// exits. The socket also carries requests to run a shortcut's action (`brimla-clipboard --picker`),
// one line each, answered with "ok". Without a folder of the user's own for them, the first launch
// runs alone and says why.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance; false when another one runs (it has been told).
    bool claim();
    // Takes one line per connection: "activate", an action's request ("picker", "capture",
    // "ask-selection", "history", answered "ok"), or "ping", answered "ok" with nothing done.
    QString socketPath() const { return m_socketPath; }

    // The actions another process may ask the running instance for.
    enum class Action { picker, capture, askSelection, history };
    // The action a command-line option names ("--picker", "--capture", "--ask-selection",
    // "--history").
    static std::optional<Action> actionFromOption(const std::string& option);
    // Asks the running instance to run the action; fails, saying why, when none runs or it did not
    // answer.
    Status requestAction(Action action);

signals:
    // Another launch happened while this instance runs.
    void anotherLaunch();
    // Another process asked for a shortcut's action.
    void actionRequested(brimla::SingleInstance::Action action);

private:
    using Answer = std::function<void(std::string_view)>;
    void handleRequest(const std::string& line, const Answer& answer);

    std::string m_noFolderReason; // why there is no folder for the lock and socket; empty when there is
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    LocalLineServer* m_server = nullptr;
};

} // namespace brimla
