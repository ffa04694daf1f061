/*
 * Runs the `ai` subcommands. runAICommand takes the first argument as the action and hands the
 * rest to check, translate, structure or key. The first three get their provider, model and key
 * through currentSelection, which asks the keychain (backed by the Secret Service only when a
 * session bus is advertised) and, when that yields no key, reads the provider's environment
 * variable. key talks to the Secret Service directly and reads the secret from standard input.
 * Each returns usageError for misuse and failure when input or the AI call fails.
 */
#include "cli/AICommand.h"

#include "adapters/linux/secrets/LibsecretStore.h"
#include "ai/AIClient.h"
#include "ai/AIConfig.h"
#include "ai/AIStructurer.h"
#include "ai/AITranslator.h"
#include "ai/ConvertWithAI.h"
#include "ai/Keychain.h"
#include "ai/TranslationConfig.h"
#include "base/Text.h"
#include "platform/UserSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace brimla::cli {
namespace {

// Returns an empty name for a value outside the three listed providers.
std::string_view keyVariable(AIProvider provider)
{
    switch (provider) {
    case AIProvider::anthropic:
        return "ANTHROPIC_API_KEY";
    case AIProvider::openai:
        return "OPENAI_API_KEY";
    case AIProvider::gemini:
        return "GEMINI_API_KEY";
    }
    return {};
}

// Without a session bus there is no Secret Service to ask; libsecret would only fail slowly.
bool hasSessionBus()
{
    // Set but empty counts as no bus, the same as unset.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// A store that holds nothing, for when no Secret Service can be reached.
class NoSecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> lookup(std::string_view) override
    {
        // An empty optional is a successful lookup with no key, so currentSelection goes on to the
        // environment variable instead of failing.
        return std::optional<std::string>();
    }
    Status store(std::string_view, std::string_view) override { return Error{"no session bus"}; }
    Status clear(std::string_view) override { return Error{"no session bus"}; }
};

// The settings' selection; the key from the environment when none is stored.
AIConfig::Selection currentSelection(const UserSettings& settings)
{
    // Both stores are built so either can back the keychain; they live until the function returns,
    // past the call to AIConfig::current.
    LibsecretStore secretService;
    NoSecretStore none;
    Keychain keychain(hasSessionBus() ? static_cast<SecretStore&>(secretService) : none);
    AIConfig::Selection selection = AIConfig::current(settings, keychain);
    // The environment is read only when the keychain gave nothing; its value is trimmed, so
    // "abc\n" from a shell becomes "abc".
    if (selection.apiKey.empty()) {
        if (const char* key = std::getenv(std::string(keyVariable(selection.provider)).c_str()))
            selection.apiKey = std::string(text::trimSpacesAndNewlines(key));
    }
    return selection;
}

int check(Invocation& invocation, const std::vector<std::string>& words)
{
    // check accepts no options and no arguments; it only sends the connectivity request to the
    // selected model.
    const auto parsed = readOptions(invocation, "ai check", {}, words);
    if (!parsed)
        return usageError;
    if (!parsed->arguments.empty())
        return reportError(invocation.err, "usage: brimla ai check", usageError);
    const std::unique_ptr<UserSettings> settings = openUserSettings();
    const AIConfig::Selection selection = currentSelection(*settings);
    const AIClient client;
    const AIResult<std::string> answer =
        client.complete(connectivityCheckRequest(selection.model), selection.provider, selection.apiKey);
    if (!answer)
        return reportError(invocation.err, selection.model + ": " + answer.error().description());
    invocation.out << selection.model << " works\n";
    return success;
}

int translate(Invocation& invocation, const std::vector<std::string>& words)
{
    static constexpr OptionSpec acceptedOptions[] = {{"--second"}, {"--to", true}};
    const auto parsed = readOptions(invocation, "ai translate", acceptedOptions, words);
    if (!parsed)
        return usageError;
    const std::unique_ptr<UserSettings> settings = openUserSettings();
    std::optional<std::string> language;
    // Options are visited in the order given, so `--to fr --second` ends with the secondary
    // language from settings, and `--second --to fr` with "fr".
    for (const auto& [name, value] : parsed->options) // the last of --second and --to wins
        language = name == "--second" ? TranslationConfig::secondaryLanguage(*settings) : value;
    const std::vector<std::string>& files = parsed->arguments;
    if (files.size() > 1)
        return reportError(invocation.err, "translate takes at most one file", usageError);
    // With no file the text comes from standard input, written "-" for readInput.
    const std::optional<std::string> input = readInput(files.empty() ? "-" : files.front(), invocation.err);
    if (!input)
        return failure;

    const AIConfig::Selection selection = currentSelection(*settings);
    AIClient client;
    const AITranslator translator(client);
    const AIResult<std::string> translated = translator.translate(
        *input, language.value_or(TranslationConfig::targetLanguage(*settings)), selection);
    if (!translated)
        return reportError(invocation.err, "Translation failed: " + translated.error().description());
    invocation.out << translated.value() << "\n";
    return success;
}

int structure(Invocation& invocation, const std::vector<std::string>& words)
{
    static constexpr OptionSpec acceptedOptions[] = {{"--to", true}, {"--text", true}, {"--image", true}};
    const auto parsed = readOptions(invocation, "ai structure", acceptedOptions, words);
    if (!parsed)
        return usageError;
    if (!parsed->arguments.empty())
        return reportError(invocation.err, "unexpected argument " + parsed->arguments.front(), usageError);
    const std::optional<std::string> output = parsed->value("--to");
    const std::optional<std::string> textFile = parsed->value("--text");
    const std::optional<std::string> imageFile = parsed->value("--image");
    // --to is required here and has no default, unlike in `convert`.
    if (!output || (*output != "markdown" && *output != "json"))
        return reportError(invocation.err, "--to needs one of markdown, json", usageError);
    // Equal presence means both or neither were given; exactly one input must be chosen.
    if (textFile.has_value() == imageFile.has_value())
        return reportError(invocation.err, "give one of --text FILE, --image FILE", usageError);

    const std::optional<std::string> input = readInput(textFile ? *textFile : *imageFile, invocation.err);
    if (!input)
        return failure;
    ClipboardSnapshot snapshot;
    // The file's bytes go to the snapshot either as text or, for --image, as image data, so the
    // conversion sees one flavour only.
    if (textFile)
        snapshot.text = *input;
    else
        snapshot.imageData = Bytes(input->begin(), input->end());
    const std::unique_ptr<UserSettings> settings = openUserSettings();
    AIClient client;
    const AIConversionResult result =
        convertWithAI(snapshot, *output == "json" ? ConvertFlow::Format::json : ConvertFlow::Format::markdown,
                      currentSelection(*settings), client);
    if (!result)
        return reportError(invocation.err, "AI structuring failed: " + description(result.error()));
    const std::string& rendered = result.value().output;
    // A newline is added only when the output lacks one.
    invocation.out << rendered << (rendered.ends_with('\n') ? "" : "\n");
    return success;
}

int key(Invocation& invocation, const std::vector<std::string>& words)
{
    const auto parsed = readOptions(invocation, "ai key", {}, words);
    if (!parsed)
        return usageError;
    const std::vector<std::string>& arguments = parsed->arguments;
    // Exactly two words are taken: the action and the provider.
    if (arguments.size() != 2 || (arguments[0] != "set" && arguments[0] != "clear"))
        return reportError(invocation.err, "usage: brimla ai key set|clear PROVIDER", usageError);
    const std::optional<AIProvider> provider = aiProviderFromRaw(arguments[1]);
    if (!provider)
        return reportError(invocation.err, "PROVIDER is one of anthropic, openai, gemini", usageError);
    // key uses the Secret Service whether or not a session bus is advertised; a failure is
    // reported from the store's own error.
    LibsecretStore secretService;
    const std::string_view account = keychainAccount(*provider);
    if (arguments[0] == "clear") {
        if (const auto cleared = secretService.clear(account); !cleared)
            return reportError(invocation.err,
                               "cannot clear the key in the Secret Service: " + cleared.error().description);
        return success;
    }
    std::ostringstream contents;
    // The whole of standard input is read and then trimmed, so a key piped with a trailing newline
    // is stored without it; blank input is refused as misuse.
    contents << std::cin.rdbuf();
    const std::string entered = contents.str();
    const std::string_view secret = text::trimSpacesAndNewlines(entered);
    if (secret.empty())
        return reportError(invocation.err, "no key on standard input", usageError);
    if (const auto stored = secretService.store(account, secret); !stored)
        return reportError(invocation.err,
                           "cannot store the key in the Secret Service: " + stored.error().description);
    return success;
}

} // namespace

int runAICommand(Invocation& invocation)
{
    const std::vector<std::string>& arguments = invocation.arguments;
    // With no arguments the action is empty and falls through to the usage message; rest is
    // everything after the action.
    const std::string action = arguments.empty() ? "" : arguments.front();
    const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    if (action == "check")
        return check(invocation, rest);
    if (action == "translate")
        return translate(invocation, rest);
    if (action == "structure")
        return structure(invocation, rest);
    if (action == "key")
        return key(invocation, rest);
    return reportError(invocation.err, "usage: brimla ai check|translate|structure|key", usageError);
}

} // namespace brimla::cli
