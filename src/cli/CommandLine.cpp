/*
 * Entry point and shared helpers of the command-line tool. run first pulls the tool-wide options
 * (--store, --help, -h) out of all arguments, then takes the first remaining word as the command
 * and hands the rest to the history, convert, ai or settings runner in an Invocation. The helpers
 * give every command the same behaviour: readInput loads a file or standard input, readOptions
 * parses a command's options and reports misuse, reportError prints with the tool's prefix, and
 * openUserSettings opens the application's settings file with its defaults.
 */
#include "cli/CommandLine.h"

#include "adapters/linux/files/JSONFileSettings.h"
#include "adapters/linux/files/XDGPaths.h"
#include "cli/AICommand.h"
#include "cli/ConvertCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/SettingsCommand.h"
#include "platform/SettingKeys.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace brimla::cli {
namespace {

// Printed to standard output for --help, and to standard error with status 2 when no command is
// given.
constexpr const char* usage = R"(Usage: brimla [--store PATH] COMMAND [ARGUMENTS]

Brimla Clipboard's command-line tool: reads and manages the clipboard history that the
application records, and turns Markdown into rich text.

Commands:
  history list [--limit N] [--json]     the history, newest first
  history show ID [--flavor F]          one item with all its flavours; with --flavor text, html,
                                        rtf or image, that flavour's bytes alone
  history search TEXT [--limit N] [--json]
                                        items whose text or source application contains TEXT,
                                        ignoring case
  history add [--app NAME] [TEXT...] [--lines FILE]
                                        records each TEXT, then each non-blank line of FILE
                                        (- for standard input), as items, the last one newest
  history delete ID                     deletes one item
  history clear                         deletes every item
  convert [--to FORM] [--text F] [--html F] [--rtf F] [--image F] [FILE]
                                        converts one clipboard content, one file per flavour (- is
                                        standard input; a lone FILE is the text; no input at all
                                        reads the text from standard input) as the picker would
                                        paste it. FORM: markdown (default), json (the table found),
                                        html or rtf (the rich text written for the Markdown), kind
                                        (the kind, then the picker's description). Nothing of the
                                        asked form: the picker's message and exit status 1
  ai check                              asks the chosen model for a short answer: prints the
                                        model and "works", or the error
  ai translate [--second | --to LANGUAGE] [FILE]
                                        the text of FILE (or standard input) translated into the
                                        language set in Settings, the second one, or LANGUAGE
  ai structure --to markdown|json (--text FILE | --image FILE)
                                        what the picker's AI targets paste: a table the model
                                        made from the text, or from the picture as JSON; a
                                        picture as Markdown is transcribed
  ai key set PROVIDER                   stores the API key read from standard input in the
                                        Secret Service (PROVIDER: anthropic, openai, gemini)
  ai key clear PROVIDER                 deletes the stored API key
  settings get KEY                      one setting's value
  settings set KEY VALUE                stores a setting: integers and true/false are typed,
                                        anything else is a string

The AI commands use the key stored in the Secret Service, or when there is none the variable
ANTHROPIC_API_KEY, OPENAI_API_KEY or GEMINI_API_KEY of the chosen provider.

ID is an item's id as listed, or an unambiguous beginning of it (at least 4 characters).

Options:
  --store PATH   use the history store at PATH instead of the application's own
                 ($XDG_DATA_HOME/Brimla Clipboard/clipboard.store)
  -h, --help     show this help

Every option with a value may be written --name VALUE or --name=VALUE; "--" ends the options.

Exit status: 0 on success, 1 when the command failed, 2 when it was used wrongly.
)";

} // namespace

std::optional<std::string> readInput(const std::string& file, std::ostream& err)
{
    // "-" reads standard input to its end; a file is opened in binary mode so its bytes arrive
    // unchanged.
    if (file == "-") {
        std::ostringstream contents;
        contents << std::cin.rdbuf();
        return contents.str();
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        // errno is read right after the failed open, so the message carries the reason the system
        // gave.
        reportError(err, "cannot read " + file + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string contents((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Only bad() counts as a read error: reaching the end of the file sets eof and fail, which are
    // expected after reading everything.
    if (stream.bad()) {
        reportError(err, "cannot read " + file);
        return std::nullopt;
    }
    return contents;
}

std::unique_ptr<UserSettings> openUserSettings()
{
    auto settings = std::make_unique<JSONFileSettings>(xdg::settingsFile());
    // Defaults are registered before the settings are handed out, so a key missing from the file
    // reads as the application's default.
    registerSettingDefaults(*settings);
    return settings;
}

int reportError(std::ostream& err, const std::string& message, int status)
{
    // Returns the status so callers can write `return reportError(...)` in one step.
    err << "brimla: " << message << "\n";
    return status;
}

std::optional<ParsedOptions> readOptions(Invocation& invocation, std::string_view command,
                                         std::span<const OptionSpec> accepted,
                                         const std::vector<std::string>& words)
{
    ParsedOptions parsed = parseOptions(command, accepted, words);
    if (!parsed.ok()) {
        // The message points to --help; the caller sees nullopt and returns usageError itself.
        reportError(invocation.err, parsed.error + " (see brimla --help)", usageError);
        return std::nullopt;
    }
    return parsed;
}

int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err)
{
    // The tool's own options may stand anywhere before "--", before or after the command.
    static constexpr OptionSpec toolOptions[] = {{"--store", true}, {"--help"}, {"-h"}};
    // keepAsWords leaves options the tool does not know among the words, so a command's own
    // options (such as --limit) reach that command, while --store works before or after the
    // command word.
    const ParsedOptions tool = parseOptions("", toolOptions, std::vector<std::string>(argv + 1, argv + argc),
                                            UnknownOptions::keepAsWords);
    if (!tool.ok())
        return reportError(err, tool.error + " (see brimla --help)", usageError);
    // Help wins over everything else, even a command or an invalid --store.
    if (tool.has("--help") || tool.has("-h")) {
        out << usage;
        return success;
    }
    std::optional<std::filesystem::path> storePath;
    if (const auto store = tool.value("--store"))
        storePath = *store;
    const std::vector<std::string>& words = tool.arguments;

    if (words.empty()) {
        err << usage;
        return usageError;
    }
    const std::string command = words.front();
    // A leading dash here is an unknown option that stood before any command, since the tool's own
    // options were already removed.
    if (command.starts_with("-"))
        return reportError(err, "unknown option " + command + " (see brimla --help)", usageError);
    // The command word is dropped, so each runner sees only its own arguments.
    Invocation invocation{std::vector<std::string>(words.begin() + 1, words.end()), out, err, storePath};
    if (command == "history")
        return runHistoryCommand(invocation);
    if (command == "convert")
        return runConvertCommand(invocation);
    if (command == "ai")
        return runAICommand(invocation);
    if (command == "settings")
        return runSettingsCommand(invocation);
    return reportError(err, "unknown command \"" + command + "\" (see brimla --help)", usageError);
}

} // namespace brimla::cli
