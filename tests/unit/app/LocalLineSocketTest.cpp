// The one-instance socket: a server on the event loop and a blocking client in another thread,
// over a real Unix-domain socket in a temporary folder.

#include "app/LocalLineSocket.h"

#include "support/Files.h"
#include "support/LocalSocketClient.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brimla {
namespace {

using namespace std::chrono_literals;

using test::connectTo;

// Whether the server has closed its end: the socket reads as ended (or reset) without waiting.
bool closedByServer(int fd)
{
    char byte;
    const ssize_t count = recv(fd, &byte, 1, MSG_DONTWAIT);
    return count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

class LocalLineSocketTest : public testing::Test {
protected:
    // Runs the event loop until the client's exchange, on a thread of its own, is over.
    template <typename Exchange> auto runClient(Exchange exchange)
    {
        auto result = std::async(std::launch::async, exchange);
        while (result.wait_for(1ms) != std::future_status::ready)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return result.get();
    }

    int argc = 1;
    char name[16] = "line-socket";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    test::TempDir dir;
    std::string path = (dir / "instance.socket").string();
    // Runs the event loop until the condition holds or ten seconds have passed.
    template <typename Condition> bool processEventsUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    std::vector<std::string> lines;
    LocalLineServer::LineHandler handler = [this](const std::string& line,
                                                  const LocalLineServer::Answer& answer) {
        lines.push_back(line);
        if (line != "quiet")
            answer("got " + line);
    };
    LocalLineServer server{handler};
};

TEST_F(LocalLineSocketTest, AnswersEachLineAndReplacesAStaleFileWithASocketOfThisUserOnly)
{
    test::writeFile(dir / "instance.socket", "left by an instance that died");
    ASSERT_TRUE(server.listen(path));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Nothing is left of the folder the socket was made in.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    EXPECT_EQ(runClient([&] { return exchangeLocalLine(path, "  picker\r", true, 2000ms); }),
              (Result<std::string, LineExchangeFailure>(std::string("got picker"))));
    EXPECT_EQ(runClient([&] { return exchangeLocalLine(path, "quiet", false, 2000ms); }),
              (Result<std::string, LineExchangeFailure>(std::string())));
    // Two lines in one write, and a third cut off by the peer closing: two are handled.
    runClient([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                          write(fd, "one\ntwo\nthr", 11) == 11;
        close(fd);
        return sent;
    });
    for (int turn = 0; turn < 50 && lines.size() < 4; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(lines, (std::vector<std::string>{"picker", "quiet", "one", "two"}));
}

TEST_F(LocalLineSocketTest, SaysWhenNothingListensOrNoAnswerComes)
{
    EXPECT_EQ(exchangeLocalLine(path, "picker", true, 200ms),
              (Result<std::string, LineExchangeFailure>(LineExchangeFailure::notListening)));
    ASSERT_TRUE(server.listen(path));
    EXPECT_EQ(runClient([&] { return exchangeLocalLine(path, "quiet", true, 200ms); }),
              (Result<std::string, LineExchangeFailure>(LineExchangeFailure::noAnswer)));
    const std::string tooLong = (dir / std::string(120, 's')).string();
    EXPECT_FALSE(LocalLineServer([](const std::string&, const LocalLineServer::Answer&) {}).listen(tooLong));
}

TEST_F(LocalLineSocketTest, ClosesOverlongLinesAndIdleOrSurplusConnectionsAndStillAnswersAProperClient)
{
    const LocalLineServer::Limits limits{.lineLength = 4096, .connections = 16, .idle = 500ms};
    LocalLineServer bounded(handler, limits);
    ASSERT_TRUE(bounded.listen(path));

    // 200 connections that never say anything, then a 10 MB line without an end.
    const std::vector<int> idle = runClient([&] {
        std::vector<int> fds;
        for (int each = 0; each < 200; ++each)
            fds.push_back(connectTo(path));
        return fds;
    });
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    const bool wholeLineTaken = runClient([&] {
        const int fd = connectTo(path);
        const std::string flood(10 * 1024 * 1024, 'x');
        std::size_t sent = 0;
        while (sent < flood.size()) {
            const ssize_t count = send(fd, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += static_cast<std::size_t>(count);
        }
        close(fd);
        return sent == flood.size();
    });
    EXPECT_FALSE(wholeLineTaken);

    EXPECT_EQ(runClient([&] { return exchangeLocalLine(path, "picker", true, 2000ms); }),
              (Result<std::string, LineExchangeFailure>(std::string("got picker"))));
    EXPECT_EQ(lines, std::vector<std::string>{"picker"});
    // The surplus went as the newer ones came; the rest go once they have been silent too long.
    EXPECT_LE(std::count_if(idle.begin(), idle.end(), [](int fd) { return !closedByServer(fd); }),
              static_cast<long>(limits.connections));
    EXPECT_TRUE(processEventsUntil([&] { return std::all_of(idle.begin(), idle.end(), closedByServer); }));
    for (const int fd : idle)
        close(fd);
}

TEST_F(LocalLineSocketTest, ServesNoProcessOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can connect as another user";
    ASSERT_TRUE(server.listen(path));
    // Let the other user reach the socket, as a careless mode would.
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);

    enum Outcome { closedUnanswered = 10, answered, cannotConnect };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(cannotConnect);
        const int fd = connectTo(path);
        if (fd < 0)
            _exit(cannotConnect);
        // The server may have closed the connection before the line goes.
        if (send(fd, "ping\n", 5, MSG_NOSIGNAL) != 5)
            _exit(closedUnanswered);
        pollfd waiting{fd, POLLIN, 0};
        char byte;
        _exit(poll(&waiting, 1, 5000) == 1 && read(fd, &byte, 1) == 1 ? answered : closedUnanswered);
    }
    int status = 0;
    bool exited = false;
    ASSERT_TRUE(
        processEventsUntil([&] { return exited || (exited = waitpid(child, &status, WNOHANG) == child); }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), closedUnanswered);
    EXPECT_TRUE(lines.empty());
    // This user is still served.
    EXPECT_EQ(runClient([&] { return exchangeLocalLine(path, "ping", true, 2000ms); }),
              (Result<std::string, LineExchangeFailure>(std::string("got ping"))));
}

} // namespace
} // namespace brimla
