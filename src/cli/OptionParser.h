#pragma once

// The one reading of command-line options that every `brimla` command uses, so that they all
// accept the same forms and refuse the same mistakes:
//   --name VALUE and --name=VALUE   an option that takes a value (a value never begins with "--";
//                                   --name=--text passes such a value)
//   --name                          a flag; --name=VALUE is refused
//   --                              ends the options: every word after it is an argument
//   -                               an argument (standard input, where a file is read)
//   -5, -0.5                        an argument: a negative number is no option
// Any other word that begins with "-" is an option; one the command does not know is refused.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brimla::cli {

struct OptionSpec {
    std::string_view name; // with its dashes: "--limit"
    bool takesValue = false;
};

struct ParsedOptions {
    std::vector<std::string> arguments;                       // the words that are no options, in order
    std::vector<std::pair<std::string, std::string>> options; // name and value (empty for flags), in order
    std::string error; // empty when the words were well formed; else names the option and the command

    bool ok() const { return error.empty(); }
    bool has(std::string_view name) const;
    // The value given last for the option, or none when it was not given.
    std::optional<std::string> value(std::string_view name) const;
};

// What to do with an option that is not in the list.
enum class UnknownOptions {
    refuse,      // an error naming it
    keepAsWords, // kept among the arguments (with its =VALUE), for reading the options of the whole
                 // command line before the command, and so its own options, is known
};

// Reads `words` against the options `command` (as the user types it, e.g. "history list") accepts.
ParsedOptions parseOptions(std::string_view command, std::span<const OptionSpec> accepted,
                           const std::vector<std::string>& words,
                           UnknownOptions unknown = UnknownOptions::refuse);

} // namespace brimla::cli
