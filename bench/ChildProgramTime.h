#pragma once

// Another program timed over the same input as an in-process benchmark, for comparison.

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace brimla::bench {

// Writes the input to a temporary file and runs `arguments` followed by that file's path once per
// iteration, its output to /dev/null. Each iteration's time is the child's CPU time (user and
// system, from wait4), start-up included, so register the benchmark with UseManualTime(). Stops with
// `missing` as the error when the program cannot be run or fails. Sets an "MB/s" counter over the
// child's time, since Google Benchmark's rates divide by the parent's.
void timeChildProgram(benchmark::State& state, const std::string& input, std::vector<std::string> arguments,
                      const char* missing);

} // namespace brimla::bench
