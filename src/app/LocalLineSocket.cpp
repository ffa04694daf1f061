/*
 * Carries newline-ended text lines over a Unix-domain stream socket using plain POSIX calls, with
 * Qt used only for notifiers and timers. LocalLineServer::listen prepares a nonblocking listening
 * socket, and a QSocketNotifier on it calls acceptPeers, which admits only peers of the same user
 * and gives each one a read notifier and a single-shot idle timer. readFrom splits each peer's
 * buffered bytes into trimmed lines for the handler. drop removes a peer from inside any of those
 * callbacks. exchangeLocalLine is the blocking client side: it connects, writes one line and can
 * wait for one answer line before a deadline.
 */
#include "app/LocalLineSocket.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brimla {

namespace {

std::string systemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

std::string_view trimmed(std::string_view line)
{
    // Blank means a space or anything from tab through carriage return (tab, line feed, vertical
    // tab, form feed, carriage return), the same set std::isspace accepts in the C locale.
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

std::optional<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating zero, which the zero-initialised address
    // already supplies, so the path must be strictly shorter than the array; with Linux's 108-byte
    // sun_path that means at most 107 characters.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Closes the file descriptor when it goes.
struct FileDescriptor {
    int fd;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor()
    {
        // A negative descriptor means ownership was given away, as listen does by setting fd to -1
        // once m_socket holds it.
        if (fd >= 0)
            close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

// Waits until the descriptor is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // duration_cast truncates, so less than one millisecond left counts as none and ends the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{fd, events, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        // An interrupted poll is retried with the remaining time recomputed; a poll that timed out
        // also loops and then fails the deadline check above.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

namespace {

// Whether the peer at the other end of a connected socket runs as this process's user.
bool isSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED reports the credentials the peer had when it connected; the size check rejects a
    // reply shorter than a full ucred.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == geteuid();
}

} // namespace

struct LocalLineServer::Peer {
    int fd = -1;
    std::string received;
    QSocketNotifier* notifier = nullptr;
    QTimer* idleTimer = nullptr;
};

LocalLineServer::LocalLineServer(LineHandler handler, QObject* parent)
    : LocalLineServer(std::move(handler), Limits{}, parent)
{
}

LocalLineServer::LocalLineServer(LineHandler handler, Limits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits)
{
}

LocalLineServer::~LocalLineServer()
{
    // Each notifier before its descriptor, which it must not outlive.
    for (const std::unique_ptr<Peer>& peer : m_peers) {
        delete peer->notifier;
        delete peer->idleTimer;
        close(peer->fd);
    }
    delete m_notifier;
    if (m_socket >= 0)
        close(m_socket);
}

Status LocalLineServer::listen(const std::string& path)
{
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address)
        return Error{"the socket path is too long: " + path};
    // Nonblocking, so acceptPeers' loop ends with EAGAIN instead of blocking the event loop.
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listening < 0)
        return Error{systemError("socket")};
    FileDescriptor owned(listening);

    // Made in a folder of its own that only this user can enter, narrowed to this user, and only
    // then moved into place: at no moment can another user connect.
    std::string folder = path + ".XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700. The
    // folder sits beside `path`, so the rename below stays within one file system.
    if (!mkdtemp(folder.data()))
        return Error{systemError("mkdtemp")};
    const std::string staged = folder + "/socket";
    // Removes the staged socket file and then its folder; unlink simply fails when bind never
    // created the file.
    const auto cleanUp = [&] {
        unlink(staged.c_str());
        rmdir(folder.c_str());
    };
    const std::optional<sockaddr_un> stagedAddress = socketAddress(staged);
    if (!stagedAddress) {
        cleanUp();
        return Error{"the socket path is too long: " + staged};
    }
    const char* failed = nullptr;
    if (bind(listening, reinterpret_cast<const sockaddr*>(&*stagedAddress), sizeof(sockaddr_un)) != 0)
        failed = "bind";
    else if (chmod(staged.c_str(), S_IRUSR | S_IWUSR) != 0)
        failed = "chmod";
    else if (rename(staged.c_str(), path.c_str()) != 0)
        failed = "rename";
    if (failed) {
        // The message is built before cleanUp, because unlink and rmdir may overwrite errno.
        Error error{systemError(failed)};
        cleanUp();
        return error;
    }
    // The folder is empty once the socket has been renamed out of it.
    rmdir(folder.c_str());
    // The listen backlog is the same number as the limit on open connections.
    if (::listen(listening, static_cast<int>(m_limits.connections)) != 0)
        return Error{systemError("listen")};

    m_socket = listening;
    // Releases the descriptor so FileDescriptor's destructor does not close the socket the server
    // now keeps.
    owned.fd = -1;
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
    return Status::success();
}

void LocalLineServer::acceptPeers()
{
    // One notifier activation can stand for several pending connections, so accept until none is
    // left.
    for (;;) {
        const int fd = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return; // EAGAIN: none left; anything else: the peer gave up before it was taken
        if (!isSameUser(fd)) {
            close(fd);
            continue;
        }
        // The newest connection is the likeliest to be a launch waiting for its answer.
        if (m_peers.size() >= m_limits.connections)
            drop(*m_peers.front());
        // m_peers is kept in accept order by push_back, so the front element dropped above is the
        // oldest connection.
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        // The lambdas keep this raw pointer. It stays valid while the vector grows, because only
        // the unique_ptr moves and not the Peer. drop disables the notifier and stops the timer
        // before the Peer is destroyed.
        Peer* reading = peer.get();
        peer->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer->notifier, &QSocketNotifier::activated, this, [this, reading] { readFrom(*reading); });
        peer->idleTimer = new QTimer(this);
        peer->idleTimer->setSingleShot(true);
        connect(peer->idleTimer, &QTimer::timeout, this, [this, reading] { drop(*reading); });
        peer->idleTimer->start(m_limits.idle);
        m_peers.push_back(std::move(peer));
    }
}

void LocalLineServer::readFrom(Peer& peer)
{
    const int fd = peer.fd;
    // Captures only the descriptor. MSG_DONTWAIT keeps the main thread from blocking, and
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
    const Answer answer = [fd](std::string_view line) {
        std::string text(line);
        text += '\n';
        // A few bytes into an empty socket buffer; a peer that has gone just misses them.
        send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    };
    char buffer[4096];
    for (;;) {
        // Reads until the socket is drained (EAGAIN), since the notifier reports readiness and not
        // an amount.
        const ssize_t count = recv(peer.fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Zero means the peer closed, and any other error also ends it; a partial line still in
        // `received` is discarded with the peer.
        if (count <= 0) {
            drop(peer);
            return;
        }
        peer.received.append(buffer, static_cast<std::size_t>(count));
        std::size_t lineEnd;
        while ((lineEnd = peer.received.find('\n')) != std::string::npos) {
            // For example, with lineLength 4096 and the first line feed at index 5000, parsing
            // stops here and the size check below drops the peer.
            if (lineEnd > m_limits.lineLength)
                break;
            const std::string line(trimmed(std::string_view(peer.received).substr(0, lineEnd)));
            // The line is removed from the buffer before the handler runs, so the handler never
            // sees it again.
            peer.received.erase(0, lineEnd + 1);
            // Each complete line restarts the idle period, counting from that line.
            peer.idleTimer->start(m_limits.idle);
            m_handler(line, answer);
        }
        // No request is this long: whatever sends it is not a launch of this program.
        if (peer.received.size() > m_limits.lineLength) {
            drop(peer);
            return;
        }
    }
}

void LocalLineServer::drop(Peer& peer)
{
    // Possibly called from the notifier's or the timer's own signal: they are deleted once that
    // has returned.
    peer.notifier->setEnabled(false);
    peer.notifier->deleteLater();
    peer.idleTimer->stop();
    peer.idleTimer->deleteLater();
    close(peer.fd);
    // erase_if destroys the Peer, so callers must not touch `peer` afterwards; readFrom returns
    // right after calling drop.
    std::erase_if(m_peers, [&peer](const std::unique_ptr<Peer>& each) { return each.get() == &peer; });
}

Result<std::string, LineExchangeFailure> exchangeLocalLine(const std::string& path, std::string_view line,
                                                           bool awaitAnswer,
                                                           std::chrono::milliseconds timeout)
{
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address)
        return LineExchangeFailure::notListening;
    FileDescriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.fd < 0)
        return LineExchangeFailure::notListening;
    // A listener whose queue is full keeps connect() and send() waiting: no longer than this.
    timeval limit{static_cast<time_t>(timeout.count() / 1000),
                  static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    setsockopt(connection.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(connection.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0)
        return LineExchangeFailure::notListening;

    std::string request(line);
    request += '\n';
    // send may write only part of the request, so keep going; a send timeout surfaces as -1 with
    // EAGAIN and ends in notSent.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t count = send(connection.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return LineExchangeFailure::notSent;
        sent += static_cast<std::size_t>(count);
    }
    if (!awaitAnswer)
        return std::string();

    // The answer deadline starts after sending, so connecting, sending and waiting can each use a
    // full timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    while (received.find('\n') == std::string::npos) {
        if (!waitFor(connection.fd, POLLIN, deadline))
            return LineExchangeFailure::noAnswer;
        char buffer[256];
        const ssize_t count = recv(connection.fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // A peer that closes before sending a line feed counts as no answer.
        if (count <= 0)
            return LineExchangeFailure::noAnswer;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    // Only the first line is returned, and anything received after its line feed is discarded.
    return std::string(trimmed(std::string_view(received).substr(0, received.find('\n'))));
}

} // namespace brimla
