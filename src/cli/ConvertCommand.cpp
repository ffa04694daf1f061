#include "cli/ConvertCommand.h"

#include "convert/WriteRich.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace brimla::cli {
namespace {

// What the input is read as. Only Markdown so far; plain text, HTML, RTF and images are to come.
enum class InputKind { markdown };

// What is written out.
enum class OutputKind { html, rtf };

struct ConvertOptions {
    InputKind input = InputKind::markdown;
    std::optional<OutputKind> output;
    std::string file = "-"; // "-": standard input
};

std::optional<OutputKind> outputKind(std::string_view name)
{
    if (name == "html")
        return OutputKind::html;
    if (name == "rtf")
        return OutputKind::rtf;
    return std::nullopt;
}

// Parses the options of convert; a message on misuse.
std::optional<std::string> parseOptions(const std::vector<std::string>& arguments, ConvertOptions& options)
{
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--to" || argument.starts_with("--to=")) {
            std::string value;
            if (argument == "--to") {
                if (i + 1 >= arguments.size())
                    return "--to needs one of html, rtf";
                value = arguments[++i];
            } else {
                value = argument.substr(std::string_view("--to=").size());
            }
            options.output = outputKind(value);
            if (!options.output)
                return "--to needs one of html, rtf";
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            return "unknown option " + argument;
        } else {
            files.push_back(argument);
        }
    }
    if (!options.output)
        return "convert needs --to html or --to rtf";
    if (files.size() > 1)
        return "convert takes one file";
    if (!files.empty())
        options.file = files.front();
    return std::nullopt;
}

std::optional<std::string> readInput(const std::string& file, std::ostream& err)
{
    if (file == "-") {
        std::ostringstream contents;
        contents << std::cin.rdbuf();
        return contents.str();
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        reportError(err, "cannot read " + file + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string contents((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        reportError(err, "cannot read " + file);
        return std::nullopt;
    }
    return contents;
}

} // namespace

int runConvertCommand(Invocation& invocation)
{
    ConvertOptions options;
    if (auto problem = parseOptions(invocation.arguments, options))
        return reportError(invocation.err, *problem, usageError);
    const std::optional<std::string> input = readInput(options.file, invocation.err);
    if (!input)
        return failure;

    const std::optional<RichText> rich = richTextFromMarkdown(*input);
    if (!rich)
        return reportError(invocation.err, "couldn't build rich text");
    invocation.out << (*options.output == OutputKind::html ? rich->html : rich->rtf);
    invocation.out.flush();
    if (!invocation.out)
        return reportError(invocation.err, "cannot write the output");
    return success;
}

} // namespace brimla::cli
