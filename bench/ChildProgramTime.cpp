/*
 * Writes the input once to a temporary file, then for each benchmark iteration spawns the program
 * on it with standard output opened on /dev/null and reaps it with wait4 to read its CPU time.
 * That time becomes the manual iteration time and adds to the total behind the throughput counter.
 */
#include "ChildProgramTime.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brimla::bench {

void timeChildProgram(benchmark::State& state, const std::string& input, std::vector<std::string> arguments,
                      const char* missing)
{
    // mkstemp rewrites the trailing XXXXXX in place, so the template must be a writable array;
    // path then names the file both for the argument and for its removal.
    char path[] = "/tmp/brimla-bench-input-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0 || write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        state.SkipWithError("cannot write the input to a temporary file");
        return;
    }
    close(file);
    arguments.emplace_back(path);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double totalSeconds = 0;
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(missing);
            break;
        }
        const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(path);
    // Skipped for the empty input, whose run measures only start-up. For example, 1,000,000 bytes
    // over 10 iterations in 2.5 s gives 4 MB/s.
    if (totalSeconds > 0 && !input.empty())
        state.counters["MB/s"] =
            static_cast<double>(input.size()) * static_cast<double>(state.iterations()) / totalSeconds / 1e6;
}

} // namespace brimla::bench
