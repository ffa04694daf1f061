// The one-instance socket: a server on the event loop and a blocking client in another thread,
// over a real Unix-domain socket in a temporary folder.

#include "app/LocalLineSocket.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brimla {
namespace {

using namespace std::chrono_literals;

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
    std::vector<std::string> lines;
    LocalLineServer server{[this](const std::string& line, const LocalLineServer::Answer& answer) {
        lines.push_back(line);
        if (line != "quiet")
            answer("got " + line);
    }};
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

} // namespace
} // namespace brimla
