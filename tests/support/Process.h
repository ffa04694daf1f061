#pragma once

#include <string>
#include <vector>

namespace brimla::test {

struct ProcessResult {
    int exitStatus = -1; // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

// Runs a program to completion with these arguments (argv[0] included), feeding it `input` on
// standard input and collecting both output streams.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});

// The path of a program this build made, e.g. "src/brimla".
std::string builtProgram(const std::string& relativePath);

} // namespace brimla::test
