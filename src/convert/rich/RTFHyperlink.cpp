/*
 * Splits a field instruction into quoted strings, bare words and backslash switches, and reads a
 * HYPERLINK target from them. The URL is the first non-switch argument after the field name; \l
 * supplies an anchor, and the arguments of \o and \t are skipped.
 */
#include "convert/rich/RTFHyperlink.h"

#include "base/Text.h"

#include <vector>

namespace brimla::rich {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Argument {
    std::string text;
    bool isSwitch = false;
};

// Field arguments: words, or quoted strings in which a backslash takes the next character literally.
std::vector<Argument> splitArguments(std::string_view instruction)
{
    std::vector<Argument> arguments;
    std::size_t i = 0;
    while (i < instruction.size()) {
        while (i < instruction.size() && isBlank(instruction[i]))
            ++i;
        if (i >= instruction.size())
            break;
        Argument argument;
        if (instruction[i] == '"') {
            // An unterminated quote runs to the end of the instruction; a quoted a\"b gives a"b.
            for (++i; i < instruction.size() && instruction[i] != '"'; ++i) {
                if (instruction[i] == '\\' && i + 1 < instruction.size())
                    ++i;
                argument.text += instruction[i];
            }
            ++i; // the closing quote
        } else {
            // Only a bare word beginning with a backslash is a switch; a quoted "\l" is plain
            // text.
            argument.isSwitch = instruction[i] == '\\';
            for (; i < instruction.size() && !isBlank(instruction[i]); ++i)
                argument.text += instruction[i];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

} // namespace

std::optional<std::string> hyperlinkTarget(std::string_view instruction)
{
    const auto arguments = splitArguments(instruction);
    if (arguments.empty() || arguments[0].isSwitch ||
        !text::equalsIgnoringAsciiCase(arguments[0].text, "HYPERLINK"))
        return std::nullopt;

    std::string url;
    std::string anchor;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const Argument& argument = arguments[i];
        if (!argument.isSwitch) {
            // Later non-switch arguments are ignored.
            if (url.empty())
                url = argument.text;
            continue;
        }
        // \l anchor, \o tooltip and \t target frame take an argument; \m and \n do not.
        const bool takesArgument = argument.text == "\\l" || argument.text == "\\o" || argument.text == "\\t";
        // A switch with nothing after it consumes nothing; other switches such as \h are skipped
        // alone.
        if (takesArgument && i + 1 < arguments.size()) {
            if (argument.text == "\\l")
                anchor = arguments[i + 1].text;
            ++i;
        }
    }
    if (url.empty() && anchor.empty())
        return std::nullopt;
    return anchor.empty() ? url : url + "#" + anchor;
}

} // namespace brimla::rich
