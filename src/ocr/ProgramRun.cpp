#include "ocr/ProgramRun.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brimla {

namespace {

// A pipe whose ends close themselves.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    bool open()
    {
        // Close-on-exec, so that no other program this process starts inherits them; the copies
        // made for the child's output streams are not.
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    // A connected pair of sockets in place of a pipe: `read` is the child's end, `write` ours.
    bool openSocket()
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void closeRead()
    {
        if (read >= 0)
            close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

Error systemError(const char* what, int number)
{
    return Error{std::string(what) + ": " + std::strerror(number)};
}

// This process's environment with `changes` applied, as "NAME=value" strings.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (!changes.contains(name))
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : changes)
        entries.push_back(name + "=" + value);
    return entries;
}

// Writes the input while reading both streams to their ends; a child that fills one pipe while we
// wait on the other, or waits for us to read before it takes more input, would otherwise never
// finish. The input goes through a socket, whose writes can be told not to raise SIGPIPE when
// the child has gone without reading it all.
void exchange(int inFD, std::string_view input, int outFD, int errFD, std::string& out, std::string& err)
{
    std::array<pollfd, 3> fds{{{outFD, POLLIN, 0}, {errFD, POLLIN, 0}, {inFD, POLLOUT, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    std::array<char, 65536> buffer;
    const auto stopWriting = [&fds] {
        shutdown(fds[2].fd, SHUT_WR);
        fds[2].fd = -1;
    };
    if (input.empty())
        stopWriting();
    int open = 2;
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t count = send(fds[2].fd, input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count > 0)
                input.remove_prefix(static_cast<std::size_t>(count));
            if (input.empty() || (count < 0 && errno != EINTR && errno != EAGAIN))
                stopWriting();
        }
        for (std::size_t i = 0; i < sinks.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                fds[i].fd = -1; // poll() skips negative descriptors
                --open;
            }
        }
    }
}

} // namespace

Result<ProgramOutput> runProgram(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment,
                                 std::string_view standardInput)
{
    Pipe out;
    Pipe err;
    Pipe in;
    if (!out.open() || !err.open() || !in.openSocket())
        return systemError("cannot make a pipe", errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    std::vector<std::string> argumentStrings{program.string()};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentStrings = environmentWith(environment);
    std::vector<char*> envp;
    for (std::string& entry : environmentStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return systemError(program.c_str(), spawned);
    // Our copies of the write ends go, so that the reads end when the child's do.
    out.closeWrite();
    err.closeWrite();
    in.closeRead();

    ProgramOutput output;
    exchange(in.write, standardInput, out.read, err.read, output.standardOutput, output.standardError);
    in.closeWrite();
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return systemError("cannot wait for the program", errno);
    }
    if (WIFSIGNALED(status)) {
        output.endedBySignal = true;
        output.exitStatus = WTERMSIG(status);
    } else {
        output.exitStatus = WEXITSTATUS(status);
    }
    return output;
}

} // namespace brimla
