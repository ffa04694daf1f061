#pragma once

#include "base/Result.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brimla {

// What a program that ran to its end left behind.
struct ProgramOutput {
    int exitStatus = 0; // the exit code; for a program ended by a signal, the signal's number
    bool endedBySignal = false;
    std::string standardOutput;
    std::string standardError;
};

// Runs the program at `program` directly (no shell, no search of PATH) with these arguments after
// its own name, `standardInput` as its standard input, both output streams collected, and waits
// for it to end. `environment` adds to or replaces variables of this process's environment for the
// program. An error when it could not be started, with the system's reason. A program that ends
// without reading all of its input is no error.
Result<ProgramOutput> runProgram(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment = {},
                                 std::string_view standardInput = {});

} // namespace brimla
