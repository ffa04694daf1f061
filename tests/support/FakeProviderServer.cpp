#include "support/FakeProviderServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <httplib.h>
#include <stdexcept>

namespace brimla::test {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Entries cpp-httplib adds to the request headers itself.
bool isServerNote(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

std::string FakeProviderServer::Request::header(const std::string& name) const
{
    const auto count = headers.count(lowerCase(name));
    if (count == 0)
        return "<absent>";
    if (count > 1)
        return "<repeated>";
    return headers.find(lowerCase(name))->second;
}

FakeProviderServer::FakeProviderServer() : m_server(std::make_unique<httplib::Server>())
{
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Request recorded{request.method, request.target, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            if (!isServerNote(name))
                recorded.headers.emplace(lowerCase(name), value);
        }
        std::unique_lock lock(m_mutex);
        m_requests.push_back(std::move(recorded));
        ++m_inHandler;
        if (m_awaitedConcurrency > 0 && m_inHandler >= m_awaitedConcurrency)
            m_concurrencyReached = true;
        m_changed.notify_all();
        if (m_stalling)
            m_changed.wait(lock, [this] { return m_closing; });
        bool concurrent = true;
        if (m_awaitedConcurrency > 0) {
            concurrent = m_changed.wait_for(lock, std::chrono::seconds(10),
                                            [this] { return m_closing || m_concurrencyReached; });
        }
        --m_inHandler;
        if (!concurrent) {
            response.status = 500;
            response.set_content(R"({"error": {"message": "requests were not in flight together"}})",
                                 "application/json");
            return;
        }
        response.status = m_reply.status;
        response.set_content(m_reply.body, m_reply.contentType);
    };
    // Every method is answered, so that a request with the wrong one is recorded, not refused.
    m_server->Post(".*", handler);
    m_server->Get(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    // Bound and listening from here on: requests wait in the backlog until the loop accepts them.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake provider server could not bind to 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is lost on a server whose loop has not started yet, and the join would hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeProviderServer::~FakeProviderServer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string FakeProviderServer::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void FakeProviderServer::setReply(Reply reply)
{
    const std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
}

void FakeProviderServer::stall()
{
    const std::lock_guard lock(m_mutex);
    m_stalling = true;
}

void FakeProviderServer::answerWhenConcurrent(int count)
{
    const std::lock_guard lock(m_mutex);
    m_awaitedConcurrency = count;
}

std::vector<FakeProviderServer::Request> FakeProviderServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace brimla::test
