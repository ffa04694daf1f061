/*
 * Implements `brimla convert`. readValues turns the parsed options into one file name per
 * clipboard flavour and an output form; runConvertCommand loads those files into a
 * ClipboardSnapshot, runs Converter::convert on it, and prints the form asked for. markdown and
 * json print what the conversion produced, html and rtf build rich text from Markdown, and kind
 * prints the conversion's kind and the picker's description. When the asked form is missing, the
 * picker's message is printed with exit status 1.
 */
#include "cli/ConvertCommand.h"

#include "base/Bytes.h"
#include "convert/ConvertFlow.h"
#include "convert/Converter.h"
#include "convert/WriteRich.h"
#include "convert/html/HTMLBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace brimla::cli {
namespace {

enum class OutputKind { markdown, json, html, rtf, kind };

constexpr const char* toChoices = "--to needs one of markdown, json, html, rtf, kind";

struct ConvertOptions {
    OutputKind output = OutputKind::markdown;
    std::optional<std::string> text, html, rtf, image; // file names; "-" is standard input
};

std::optional<OutputKind> outputKind(std::string_view name)
{
    if (name == "markdown")
        return OutputKind::markdown;
    if (name == "json")
        return OutputKind::json;
    if (name == "html")
        return OutputKind::html;
    if (name == "rtf")
        return OutputKind::rtf;
    if (name == "kind")
        return OutputKind::kind;
    return std::nullopt;
}

constexpr OptionSpec acceptedOptions[] = {
    {"--to", true}, {"--text", true}, {"--html", true}, {"--rtf", true}, {"--image", true}};

// The inputs and the output form from the parsed options; a message on misuse.
std::optional<std::string> readValues(const ParsedOptions& parsed, ConvertOptions& options)
{
    // Without --to the output stays markdown.
    if (const auto to = parsed.value("--to")) {
        const auto kind = outputKind(*to);
        if (!kind)
            return std::string(toChoices);
        options.output = *kind;
    }
    options.text = parsed.value("--text");
    options.html = parsed.value("--html");
    options.rtf = parsed.value("--rtf");
    options.image = parsed.value("--image");
    const std::vector<std::string>& files = parsed.arguments;
    if (files.size() > 1)
        return "convert takes one file";
    // A lone FILE is the text flavour, so giving both it and --text is refused.
    if (!files.empty()) {
        if (options.text)
            return "convert takes either FILE or --text";
        options.text = files.front();
    }
    // No input at all reads the text from standard input.
    if (!options.text && !options.html && !options.rtf && !options.image)
        options.text = "-";
    int fromStandardInput = 0;
    // An absent flavour compares unequal to "-"; `convert --html - --rtf -` counts 2 and is
    // refused, since standard input can be read only once.
    for (const auto* file : {&options.text, &options.html, &options.rtf, &options.image})
        fromStandardInput += *file == "-" ? 1 : 0;
    if (fromStandardInput > 1)
        return "only one flavour can come from standard input";
    return std::nullopt;
}

// The message the picker shows when the conversion has nothing of the asked form.
std::string missingMessage(const Conversion& conversion, OutputKind output)
{
    // The checks go in this order: an image gets its own message even for --to html, and html or
    // rtf get "Nothing to format" before the empty case.
    if (conversion.kind == Conversion::Kind::image)
        return "Image — ⌥M transcribes it, ⌥J extracts a table";
    if (output == OutputKind::html || output == OutputKind::rtf)
        return "Nothing to format";
    if (conversion.kind == Conversion::Kind::empty)
        return "Clipboard is empty";
    return "No table found — ⌥J structures it with AI";
}

} // namespace

int runConvertCommand(Invocation& invocation)
{
    const auto parsed = readOptions(invocation, "convert", acceptedOptions, invocation.arguments);
    if (!parsed)
        return usageError;
    ConvertOptions options;
    if (auto problem = readValues(*parsed, options))
        return reportError(invocation.err, *problem, usageError);

    ClipboardSnapshot snapshot;
    if (options.text) {
        auto contents = readInput(*options.text, invocation.err);
        if (!contents)
            return failure;
        snapshot.text = std::move(*contents);
    }
    if (options.html) {
        auto contents = readInput(*options.html, invocation.err);
        if (!contents)
            return failure;
        // A file is bytes: its byte-order mark or meta tag says how to read them.
        snapshot.html = htmlTextFromBytes(*contents);
    }
    // RTF and image are kept as raw bytes, with no decoding, unlike HTML.
    for (auto [file, slot] :
         {std::pair{&options.rtf, &snapshot.rtf}, std::pair{&options.image, &snapshot.imageData}}) {
        if (*file) {
            auto contents = readInput(**file, invocation.err);
            if (!contents)
                return failure;
            *slot = bytesFromString(*contents);
        }
    }

    const Conversion conversion = Converter::convert(snapshot);
    std::string output;
    switch (options.output) {
    case OutputKind::kind:
        // Two lines: the kind's name, then the picker's description of what it would paste.
        output = std::string(caseName(conversion.kind)) + "\n" +
                 ConvertFlow::targetDetail(conversion, false) + "\n";
        break;
    case OutputKind::markdown:
    case OutputKind::json: {
        const auto& text = options.output == OutputKind::markdown ? conversion.markdown : conversion.json;
        // Reported with the default failure status, so a missing form exits 1, not 2.
        if (!text)
            return reportError(invocation.err, missingMessage(conversion, options.output));
        output = *text;
        break;
    }
    case OutputKind::html:
    case OutputKind::rtf: {
        // Text alone is taken as Markdown as written, so a Markdown file with a table keeps the
        // rest of its document.
        const bool textOnly = snapshot.text && !options.html && !options.rtf && !options.image;
        const std::optional<std::string>& markdown =
            textOnly && conversion.markdown ? snapshot.text : conversion.markdown;
        if (!markdown)
            return reportError(invocation.err, missingMessage(conversion, options.output));
        const std::optional<RichText> rich = richTextFromMarkdown(*markdown);
        if (!rich)
            return reportError(invocation.err, "Couldn't build rich text");
        output = options.output == OutputKind::html ? rich->html : rich->rtf;
        break;
    }
    }
    invocation.out << output;
    // Flushing before the check makes a write error surface in the stream state, so it is reported
    // instead of lost.
    invocation.out.flush();
    if (!invocation.out)
        return reportError(invocation.err, "cannot write the output");
    return success;
}

} // namespace brimla::cli
