#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace brimla::test {

// A stand-in for a provider's HTTP API on 127.0.0.1 (a free port): it records every request and
// answers each with the reply set last.
class FakeProviderServer final {
public:
    struct Request {
        std::string method;
        std::string target;                              // the path as sent, still percent-encoded
        std::multimap<std::string, std::string> headers; // names in lower case
        std::string body;

        // The value of a header sent exactly once; "<absent>" or "<repeated>" otherwise.
        std::string header(const std::string& name) const;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    FakeProviderServer();
    ~FakeProviderServer();
    FakeProviderServer(const FakeProviderServer&) = delete;
    FakeProviderServer& operator=(const FakeProviderServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseURL() const;
    void setReply(Reply reply);
    // Answers nothing until the server goes, as a service that hangs.
    void stall();
    // Holds each answer until this many requests are being handled at once; after 10 s without
    // that, answers HTTP 500 "requests were not in flight together".
    void answerWhenConcurrent(int count);
    std::vector<Request> requests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Reply m_reply;
    bool m_stalling = false;
    bool m_closing = false;
    int m_awaitedConcurrency = 0;
    int m_inHandler = 0;
    bool m_concurrencyReached = false;
    std::vector<Request> m_requests;
};

} // namespace brimla::test
