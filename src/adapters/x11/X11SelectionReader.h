#pragma once

// Reads an X11 selection over a connection of its own. Internal to the X11 adapters.

#include "base/Bytes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace brimla {

// What an X11 selection held when it was read.
struct SelectionContent {
    // The window that owned the selection when the read began; 0 when none did.
    std::uint32_t owner = 0;
    // Every target its owner listed, in its order; empty when the selection has no owner.
    std::vector<std::string> targets;
    // The targets read, with their bytes, in the order they were asked for; a target over the read
    // limit is not among them.
    std::vector<std::pair<std::string, Bytes>> data;
    // The owner missed a deadline (silent, or gone in the middle of a transfer): the read ended there,
    // and the target it was sending is not in `data` at all rather than cut short.
    bool ownerStoppedAnswering = false;

    bool offers(std::string_view target) const;
    // The bytes read for a target; none when it was not read.
    const Bytes* bytes(std::string_view target) const;
};

// Reads CLIPBOARD or PRIMARY on a thread of its own, so that an owner that is slow, silent or sends a
// great deal never holds the caller's thread. Every wait for the owner has a deadline; once the owner
// misses one, the read ends and nothing more is asked of it. Large transfers (INCR) are followed chunk
// by chunk, each chunk under the same deadline. Each request has a window of its own, so an answer
// is only ever taken for the request it was given to.
class X11SelectionReader final {
public:
    // Picks, from the targets the owner lists, those to read, in the order to read them.
    using TargetChooser = std::function<std::vector<std::string>(const std::vector<std::string>& offered)>;
    using Completion = std::function<void(SelectionContent)>;
    // Told each target read with its bytes; true ends the read there (what was read is enough, or
    // says the rest must not be read).
    using StopRule = std::function<bool(const std::string& target, const Bytes& bytes)>;

    // `selection` is the X atom's name ("CLIPBOARD", "PRIMARY"); `answerTimeout` is how long the owner
    // may take over each answer; `limit` is the most bytes read of one target (readLimit; tests
    // choose less). Connects to $DISPLAY; with no display every read finds no owner.
    X11SelectionReader(std::string selection, std::chrono::milliseconds answerTimeout,
                       std::size_t limit = readLimit);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Starts a read. `done` runs on the reader's thread, unless a later readLatest() or the reader's
    // end abandons this read first: only the newest of these reads matters.
    void readLatest(TargetChooser choose, StopRule stopAfter, Completion done);
    // Reads and waits at most `limit` for the whole read; none (and the read abandoned) when it did
    // not end by then.
    std::optional<SelectionContent> read(TargetChooser choose, std::chrono::milliseconds limit);

    // The most bytes read of one target. A target whose owner sends or announces more is left out
    // (the rest are read), and its transfer abandoned, so that no copy can take the memory or the
    // store: large screenshots fit.
    static constexpr std::size_t readLimit = 128 * 1024 * 1024;

    // The name of the transfer property, on a window the reader makes for each request and destroys
    // when the request is over: an owner's only trace of who asked.
    static constexpr std::string_view transferProperty = "BRIMLA_SELECTION";

private:
    struct Job;
    class Session;

    void post(std::shared_ptr<Job> job);
    void abandon(const std::shared_ptr<Job>& job);
    void run();

    const std::string m_selection;
    const std::chrono::milliseconds m_answerTimeout;
    const std::size_t m_readLimit;
    int m_wakePipe[2] = {-1, -1};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::shared_ptr<Job> m_running;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace brimla
