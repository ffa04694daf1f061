#include "adapters/x11/X11SelectionReader.h"

#include "base/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <map>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <xcb/xcb.h>

namespace brimla {
namespace {

const Logger& readerLog()
{
    static const Logger logger("Selection");
    return logger;
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;

} // namespace

bool SelectionContent::offers(std::string_view target) const
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

const Bytes* SelectionContent::bytes(std::string_view target) const
{
    for (const auto& [name, value] : data) {
        if (name == target)
            return &value;
    }
    return nullptr;
}

struct X11SelectionReader::Job {
    TargetChooser choose;
    StopRule stopAfter;
    Completion done;
    bool latest = false; // from readLatest(): superseded by the next one
    std::atomic<bool> abandoned = false;
};

// A window for one request, gone when the request is over. An owner puts its answer on the window
// it was asked from, so an answer meant for an earlier request (abandoned, or given up on) cannot be
// taken for this one's, and an owner that answers after the request is over writes nowhere.
class RequestWindow final {
public:
    RequestWindow(xcb_connection_t* connection, xcb_window_t root)
        : m_connection(connection), m_id(xcb_generate_id(connection))
    {
        // Property changes tell of each chunk of a large transfer.
        const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_id, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    }
    ~RequestWindow()
    {
        xcb_destroy_window(m_connection, m_id);
        xcb_flush(m_connection);
    }
    RequestWindow(const RequestWindow&) = delete;
    RequestWindow& operator=(const RequestWindow&) = delete;

    xcb_window_t id() const { return m_id; }

private:
    xcb_connection_t* const m_connection;
    const xcb_window_t m_id;
};

// One connection to the X server; used by the reader's thread only.
class X11SelectionReader::Session final {
public:
    Session(const std::string& selection, std::chrono::milliseconds answerTimeout, std::size_t readLimit,
            int wakeFD)
        : m_answerTimeout(answerTimeout), m_readLimit(readLimit), m_wakeFD(wakeFD)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        m_selection = atom(selection);
        m_property = atom(std::string(transferProperty));
        m_targetsAtom = atom("TARGETS");
        m_incrAtom = atom("INCR");
    }

    ~Session()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool isUsable() const { return m_connection && !xcb_connection_has_error(m_connection); }

    SelectionContent read(Job& job)
    {
        SelectionContent content;
        if (!isUsable())
            return content;
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
        if (!owner || owner->owner == XCB_NONE)
            return content;
        content.owner = owner->owner;

        Answer targets = convert(job, m_targetsAtom);
        if (targets.missedDeadline) {
            content.ownerStoppedAnswering = true;
            return content;
        }
        if (!targets.bytes)
            return content;
        content.targets = atomNames(*targets.bytes);

        for (const std::string& target : job.choose(content.targets)) {
            if (job.abandoned)
                break;
            Answer answer = convert(job, atom(target));
            if (answer.missedDeadline) {
                content.ownerStoppedAnswering = true;
                break;
            }
            if (answer.bytesOverLimit > 0) {
                readerLog().info(
                    "Leaving out the %s flavour: at least %zu bytes, over the %zu byte read limit",
                    target.c_str(), answer.bytesOverLimit, m_readLimit);
                continue;
            }
            if (!answer.bytes)
                continue;
            content.data.emplace_back(target, std::move(*answer.bytes));
            if (job.stopAfter && job.stopAfter(target, content.data.back().second))
                break;
        }
        if (content.ownerStoppedAnswering)
            readerLog().info("The selection's owner stopped answering; the read ends");
        return content;
    }

private:
    struct Answer {
        std::optional<Bytes> bytes; // none: the owner refused the target, or it is over the limit
        bool missedDeadline = false;
        std::size_t bytesOverLimit = 0; // over the limit: at least this many bytes, announced or seen
    };

    xcb_atom_t atom(const std::string& name)
    {
        if (auto it = m_atoms.find(name); it != m_atoms.end())
            return it->second;
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        m_atoms.emplace(name, value);
        m_names.emplace(value, name);
        return value;
    }

    // The names of a TARGETS answer's atoms, asked for all at once rather than one round trip each.
    std::vector<std::string> atomNames(const Bytes& list)
    {
        std::vector<xcb_atom_t> atoms(list.size() / sizeof(xcb_atom_t));
        std::copy_n(list.data(), atoms.size() * sizeof(xcb_atom_t),
                    reinterpret_cast<std::uint8_t*>(atoms.data()));
        std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
        for (xcb_atom_t value : atoms) {
            if (value != XCB_ATOM_NONE && !m_names.count(value))
                asked.emplace_back(value, xcb_get_atom_name(m_connection, value));
        }
        for (const auto& [value, cookie] : asked) {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
            if (!reply)
                continue;
            std::string name(xcb_get_atom_name_name(reply.get()),
                             static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
            m_atoms.emplace(name, value);
            m_names.emplace(value, std::move(name));
        }
        std::vector<std::string> names;
        for (xcb_atom_t value : atoms) {
            auto it = m_names.find(value);
            if (it != m_names.end() && std::find(names.begin(), names.end(), it->second) == names.end())
                names.push_back(it->second);
        }
        return names;
    }

    Answer convert(Job& job, xcb_atom_t target)
    {
        const RequestWindow window(m_connection, m_root);
        // The request carries no real time: the window alone tells this request's answer apart, so
        // the answer's time is not compared either.
        xcb_convert_selection(m_connection, window.id(), m_selection, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);

        Answer answer;
        Reply<xcb_generic_event_t> notified = waitFor(job, [&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return notify.requestor == window.id() && notify.selection == m_selection &&
                   notify.target == target && (notify.property == m_property || notify.property == XCB_NONE);
        });
        if (!notified) {
            answer.missedDeadline = !job.abandoned;
            return answer;
        }
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_NONE)
            return answer;

        return takeAnswer(job, window.id());
    }

    // The answer the owner put on `window`, the transfer's chunks followed when it is a large one.
    Answer takeAnswer(Job& job, xcb_window_t window)
    {
        Answer answer;
        // Its size and type first, so that an answer over the limit is never fetched.
        const Reply<xcb_get_property_reply_t> header = getTransferProperty(window, false, 0);
        if (!header)
            return answer;
        if (header->type != m_incrAtom) {
            if (header->bytes_after > m_readLimit) {
                answer.bytesOverLimit = header->bytes_after;
                return answer;
            }
            const Reply<xcb_get_property_reply_t> whole = getTransferProperty(window, true, m_readLimit);
            if (!whole)
                return answer;
            const std::size_t length = valueLength(*whole);
            if (whole->bytes_after > 0) { // it grew in between
                answer.bytesOverLimit = length + whole->bytes_after;
                return answer;
            }
            const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(whole.get()));
            answer.bytes = Bytes(begin, begin + length);
            return answer;
        }

        // A large transfer: deleting the INCR property asks for the first chunk; each chunk read asks
        // for the next; an empty one ends it. The INCR property holds at least how many bytes come.
        const Reply<xcb_get_property_reply_t> incr = getTransferProperty(window, true, sizeof(std::uint32_t));
        std::size_t announced = 0;
        if (incr && incr->format == 32 && valueLength(*incr) >= sizeof(std::uint32_t))
            announced = *static_cast<const std::uint32_t*>(xcb_get_property_value(incr.get()));
        if (announced > m_readLimit) {
            answer.bytesOverLimit = announced;
            return answer;
        }
        Bytes whole;
        whole.reserve(announced);
        for (;;) {
            Reply<xcb_generic_event_t> chunk = waitFor(job, [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return notify.window == window && notify.atom == m_property &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!chunk) {
                answer.missedDeadline = !job.abandoned;
                return answer;
            }
            // A byte past the limit is enough to know it is over.
            const Reply<xcb_get_property_reply_t> reply =
                getTransferProperty(window, true, m_readLimit - whole.size() + 1);
            const std::size_t length = reply ? valueLength(*reply) : 0;
            if (whole.size() + length > m_readLimit) {
                // The transfer is abandoned: the window goes with this request, and the rest with it.
                answer.bytesOverLimit = whole.size() + length + reply->bytes_after;
                return answer;
            }
            if (length == 0)
                break;
            const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
            whole.insert(whole.end(), begin, begin + length);
        }
        answer.bytes = std::move(whole);
        return answer;
    }

    static std::size_t valueLength(const xcb_get_property_reply_t& reply)
    {
        return static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(&reply)));
    }

    // At most `bytes` of the transfer property (rounded up to whole 32-bit units, as the server
    // counts); `take` deletes it once read in full, which asks an INCR sender for more.
    Reply<xcb_get_property_reply_t> getTransferProperty(xcb_window_t window, bool take, std::size_t bytes)
    {
        const auto units = static_cast<std::uint32_t>((bytes + 3) / 4);
        return Reply<xcb_get_property_reply_t>(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, take ? 1 : 0, window, m_property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, units),
                                   nullptr));
    }

    // The first event that `matches`, waiting at most the answer timeout; none when the time ran out,
    // the job was abandoned or the connection broke. Other events are dropped: this connection
    // asks for nothing else, and events about the windows of earlier requests are late.
    template <class Matches> Reply<xcb_generic_event_t> waitFor(Job& job, Matches matches)
    {
        const Clock::time_point deadline = Clock::now() + m_answerTimeout;
        for (;;) {
            while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
                if (matches(*event))
                    return event;
            }
            if (job.abandoned || xcb_connection_has_error(m_connection))
                return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd descriptors[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                                     {m_wakeFD, POLLIN, 0}};
            ::poll(descriptors, 2, static_cast<int>(left.count()) + 1);
            if (descriptors[1].revents & POLLIN) {
                char drained[64];
                while (::read(m_wakeFD, drained, sizeof drained) > 0) {
                }
            }
        }
    }

    const std::chrono::milliseconds m_answerTimeout;
    const std::size_t m_readLimit;
    const int m_wakeFD;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_targetsAtom = XCB_NONE;
    xcb_atom_t m_incrAtom = XCB_NONE;
    std::map<std::string, xcb_atom_t, std::less<>> m_atoms;
    std::map<xcb_atom_t, std::string> m_names;
};

X11SelectionReader::X11SelectionReader(std::string selection, std::chrono::milliseconds answerTimeout,
                                       std::size_t limit)
    : m_selection(std::move(selection)), m_answerTimeout(answerTimeout), m_readLimit(limit)
{
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the selection reader's wake-up pipe");
    m_thread = std::thread([this] { run(); });
}

X11SelectionReader::~X11SelectionReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_running)
            m_running->abandoned = true;
    }
    m_wake.notify_all();
    (void)::write(m_wakePipe[1], "x", 1);
    m_thread.join();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

void X11SelectionReader::readLatest(TargetChooser choose, StopRule stopAfter, Completion done)
{
    auto job = std::make_shared<Job>();
    job->choose = std::move(choose);
    job->stopAfter = std::move(stopAfter);
    job->done = std::move(done);
    job->latest = true;
    post(std::move(job));
}

std::optional<SelectionContent> X11SelectionReader::read(TargetChooser choose,
                                                         std::chrono::milliseconds limit)
{
    auto result = std::make_shared<std::promise<SelectionContent>>();
    std::future<SelectionContent> answer = result->get_future();
    auto job = std::make_shared<Job>();
    job->choose = std::move(choose);
    job->done = [result](SelectionContent content) { result->set_value(std::move(content)); };
    post(job);
    if (answer.wait_for(limit) != std::future_status::ready) {
        abandon(job);
        return std::nullopt;
    }
    return answer.get();
}

void X11SelectionReader::post(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (job->latest) {
            std::erase_if(m_jobs, [](const std::shared_ptr<Job>& queued) { return queued->latest; });
            if (m_running && m_running->latest)
                m_running->abandoned = true;
        }
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    (void)::write(m_wakePipe[1], "x", 1);
}

void X11SelectionReader::abandon(const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard lock(m_mutex);
        job->abandoned = true;
        std::erase(m_jobs, job);
    }
    (void)::write(m_wakePipe[1], "x", 1);
}

void X11SelectionReader::run()
{
    Session session(m_selection, m_answerTimeout, m_readLimit, m_wakePipe[0]);
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = job;
        }
        SelectionContent content = session.read(*job);
        {
            std::lock_guard lock(m_mutex);
            m_running.reset();
        }
        if (!job->abandoned)
            job->done(std::move(content));
    }
}

} // namespace brimla
