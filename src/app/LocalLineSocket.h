#pragma once

// Lines over a Unix-domain stream socket, on POSIX sockets and Qt's event loop. The one-instance
// socket is the application's only use of a socket, and QtNetwork, with the Kerberos and proxy
// libraries it is linked with, would add more than 1 MiB to the resident memory for it.

#include "base/Result.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

namespace brimla {

// Listens at a path for local connections, on the main thread's event loop. Each complete line a
// peer sends (without its line feed, and without white space at either end) goes to the handler,
// which may answer that peer with a line of its own. A line still incomplete when its peer closes
// is dropped.
//
// Only processes of this user are served, and none can tie the server up: a peer is closed when a
// line grows past the limit or it stays silent too long, and when the limit of open connections is
// reached the one that has waited longest is closed for the newcomer.
class LocalLineServer final : public QObject {
public:
    // Writes `line` and a line feed back to the peer that sent the line being handled.
    using Answer = std::function<void(std::string_view line)>;
    using LineHandler = std::function<void(const std::string& line, const Answer& answer)>;

    struct Limits {
        std::size_t lineLength = 4096;        // bytes of one line, without its line feed
        std::size_t connections = 16;         // open at once, and waiting in the listen queue
        std::chrono::milliseconds idle{5000}; // from connecting or the last line to the next line
    };

    explicit LocalLineServer(LineHandler handler, QObject* parent = nullptr);
    LocalLineServer(LineHandler handler, Limits limits, QObject* parent = nullptr);
    // Closes the connections and the socket; the socket's file stays (the next listen replaces it).
    ~LocalLineServer() override;
    LocalLineServer(const LocalLineServer&) = delete;
    LocalLineServer& operator=(const LocalLineServer&) = delete;

    // Replaces whatever is at `path` with a socket that only this user may connect to, and listens.
    Status listen(const std::string& path);

private:
    struct Peer;
    void acceptPeers();
    void readFrom(Peer& peer);
    void drop(Peer& peer);

    LineHandler m_handler;
    Limits m_limits;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::unique_ptr<Peer>> m_peers;
};

// Why a line could not be exchanged with a LocalLineServer.
enum class LineExchangeFailure {
    notListening, // nothing listens at the path
    notSent,      // the line could not be written
    noAnswer,     // no complete answer came in time
};

// Connects to the socket at `path` and sends `line` with a line feed; with `awaitAnswer`, waits for
// the answer line and gives it, without its line feed or white space at either end. Blocks the
// calling thread: connecting, sending and answering may each take up to `timeout`.
Result<std::string, LineExchangeFailure> exchangeLocalLine(const std::string& path, std::string_view line,
                                                           bool awaitAnswer,
                                                           std::chrono::milliseconds timeout);

} // namespace brimla
