/*
 * Splits command-line words into options and plain arguments. parseOptions walks the words once,
 * matches each option word against the accepted specs, and records the options with their values
 * in order; has and value then query that list. The first malformed word stops the walk and sets
 * error, with the command name in front when there is one.
 */
#include "cli/OptionParser.h"

#include <algorithm>

namespace brimla::cli {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "-5" and "-.5" count as numbers; "-." and "-x" do not.
bool looksLikeNegativeNumber(std::string_view word)
{
    return word.size() > 1 && word[0] == '-' &&
           (isDigit(word[1]) || (word[1] == '.' && word.size() > 2 && isDigit(word[2])));
}

bool isOptionWord(std::string_view word)
{
    return word.size() > 1 && word[0] == '-' && !looksLikeNegativeNumber(word);
}

// "history list: " before a message, nothing for the tool's own options (the report already begins
// with the tool's name).
std::string prefixed(std::string_view command, const std::string& message)
{
    return command.empty() ? message : std::string(command) + ": " + message;
}

} // namespace

bool ParsedOptions::has(std::string_view name) const
{
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> ParsedOptions::value(std::string_view name) const
{
    // Searched from the end, so "--limit 3 --limit 5" gives "5".
    for (auto option = options.rbegin(); option != options.rend(); ++option) {
        if (option->first == name)
            return option->second;
    }
    return std::nullopt;
}

ParsedOptions parseOptions(std::string_view command, std::span<const OptionSpec> accepted,
                           const std::vector<std::string>& words, UnknownOptions unknown)
{
    ParsedOptions parsed;
    const auto fail = [&](const std::string& message) {
        parsed.error = prefixed(command, message);
        return parsed;
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            // A caller that reads only some options leaves the marker for the command's own reading.
            const std::size_t rest = unknown == UnknownOptions::keepAsWords ? i : i + 1;
            parsed.arguments.insert(parsed.arguments.end(), words.begin() + static_cast<std::ptrdiff_t>(rest),
                                    words.end());
            break;
        }
        if (!isOptionWord(word)) {
            parsed.arguments.push_back(word);
            continue;
        }
        const std::size_t equals = word.find('=');
        // The name is everything before the first '=', so --flavor=a=b has the value "a=b".
        const std::string name = word.substr(0, equals);
        const auto spec = std::find_if(accepted.begin(), accepted.end(),
                                       [&](const OptionSpec& option) { return option.name == name; });
        if (spec == accepted.end()) {
            // With keepAsWords the word is kept whole, =VALUE included. A separate value word
            // after it is not tied to it and is kept as its own argument.
            if (unknown == UnknownOptions::keepAsWords) {
                parsed.arguments.push_back(word);
                continue;
            }
            return fail("unknown option " + name);
        }
        if (!spec->takesValue) {
            if (equals != std::string::npos)
                return fail(name + " takes no value");
            parsed.options.emplace_back(name, std::string());
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size() && !words[i + 1].starts_with("--")) {
            value = words[++i];
        }
        if (value.empty())
            return fail(name + " needs a value");
        parsed.options.emplace_back(name, std::move(value));
    }
    return parsed;
}

} // namespace brimla::cli
