#pragma once

#include "cli/OptionParser.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimla {
class UserSettings;
}

namespace brimla::cli {

// Exit statuses of the command-line tool.
enum ExitStatus : int { success = 0, failure = 1, usageError = 2 };

// What every command is given: its own arguments (after the command words), the streams, and the
// options that apply to all commands.
struct Invocation {
    std::vector<std::string> arguments;
    std::ostream& out;
    std::ostream& err;
    std::optional<std::filesystem::path> storePath; // --store PATH
};

// Runs the tool with the process's arguments; returns the exit status.
int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

// The whole contents of a file, or of standard input for "-"; none (reported) when it cannot be read.
std::optional<std::string> readInput(const std::string& file, std::ostream& err);

// The settings file the application uses, with the defaults the application registers.
std::unique_ptr<UserSettings> openUserSettings();

// Prints "brimla: <message>" to standard error and returns `status`.
int reportError(std::ostream& err, const std::string& message, int status = failure);

// A command's words read against the options it accepts (see OptionParser.h); none, reported, when
// they are misused, and the command then exits with `usageError`.
std::optional<ParsedOptions> readOptions(Invocation& invocation, std::string_view command,
                                         std::span<const OptionSpec> accepted,
                                         const std::vector<std::string>& words);

} // namespace brimla::cli
