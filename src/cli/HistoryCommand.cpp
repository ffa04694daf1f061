/*
 * Runs the `history` subcommands against the clipboard history store. runHistoryCommand checks the
 * subcommand name, reads its options with the set acceptedOptions allows, turns them into
 * HistoryArguments with readValues and hands them to one handler. Every handler opens the store
 * itself through openStore, and show and delete share openItem, which finds the single item an id
 * or id prefix names. The handlers that change the store (add, delete, clear) call save once,
 * after all their edits. Each handler returns the exit status, having already reported any error.
 */
#include "cli/HistoryCommand.h"

#include "adapters/linux/files/XDGPaths.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "cli/HistoryJSON.h"
#include "history/HistoryStore.h"
#include "history/StoreOpening.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <ostream>

namespace brimla::cli {
namespace {

// The options and arguments of one history subcommand after readValues. A field stays empty when
// its option was not given.
struct HistoryArguments {
    std::vector<std::string> positional;
    std::optional<std::size_t> limit;
    bool json = false;
    std::optional<std::string> flavour;
    std::optional<std::string> app;   // add --app
    std::optional<std::string> lines; // add --lines
};

// The options each history command accepts.
std::span<const OptionSpec> acceptedOptions(std::string_view command)
{
    // list and search share --limit and --json; show takes --flavor (spelt so on the command line)
    // and --json; add takes --app and --lines. Any other command gets an empty list, so no option
    // is listed for delete or clear.
    static constexpr OptionSpec listing[] = {{"--limit", true}, {"--json"}};
    static constexpr OptionSpec showing[] = {{"--flavor", true}, {"--json"}};
    static constexpr OptionSpec adding[] = {{"--app", true}, {"--lines", true}};
    if (command == "list" || command == "search")
        return listing;
    if (command == "show")
        return showing;
    if (command == "add")
        return adding;
    return {};
}

// The values of the parsed options; a message when one is not of its kind.
std::optional<std::string> readValues(const ParsedOptions& options, HistoryArguments& parsed)
{
    parsed.positional = options.arguments;
    parsed.json = options.has("--json");
    // The round trip through to_string refuses input that from_chars accepts only in part. "5x"
    // reads as 5 but prints as "5", and "007" reads as 7 but prints as "7", so both are refused. A
    // leading sign already fails from_chars.
    if (const auto value = options.value("--limit")) {
        std::size_t limit = 0;
        if (std::from_chars(value->data(), value->data() + value->size(), limit).ec != std::errc() ||
            std::to_string(limit) != *value)
            return "--limit needs a whole number";
        parsed.limit = limit;
    }
    parsed.app = options.value("--app");
    parsed.lines = options.value("--lines");
    // Only the four flavour names get through, so show can pick a field from the name without
    // checking it again.
    if (const auto value = options.value("--flavor")) {
        if (*value != "text" && *value != "html" && *value != "rtf" && *value != "image")
            return "--flavor needs one of text, html, rtf, image";
        parsed.flavour = *value;
    }
    return std::nullopt;
}

// Opens the file at the invocation's store path, or the default file in the store folder. When
// opening fails it reports the store's error and gives null.
std::unique_ptr<HistoryStore> openStore(Invocation& invocation)
{
    HistoryStore::Options options;
    std::filesystem::path file;
    if (invocation.storePath) {
        // A mistyped path must not quietly become a new, empty history.
        file = *invocation.storePath;
        options.createIfMissing = false;
    } else {
        const auto folder = xdg::storeFolder();
        makePrivateStoreFolder(folder);
        file = folder / storeFileName;
    }
    auto opened = HistoryStore::open(file, options);
    if (!opened) {
        reportError(invocation.err, opened.error().description);
        return nullptr;
    }
    return std::move(opened).value();
}

// Finds the item an id (or an unambiguous beginning of one) names; reports and gives none otherwise.
std::optional<ClipboardItem> findItem(HistoryStore& store, const std::string& idText, std::ostream& err)
{
    // A full id is looked up directly. A store error and an absent item are reported with
    // different messages.
    if (const auto id = UUID::parse(idText)) {
        auto item = store.item(*id);
        if (!item) {
            reportError(err, item.error().description);
            return std::nullopt;
        }
        if (*item)
            return std::move(item).value();
        reportError(err, "no history item with id " + idText);
        return std::nullopt;
    }
    // Otherwise the text may be a prefix of 4 to 35 hex digits and dashes: "3f2a" qualifies, but
    // "3f2" and "xyz1" do not. A 36-character string that failed to parse is not retried as a
    // prefix.
    const bool looksLikePrefix = idText.size() >= 4 && idText.size() < 36 &&
                                 idText.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos;
    if (!looksLikePrefix) {
        reportError(err, "\"" + idText + "\" is not a history item id");
        return std::nullopt;
    }
    // The lowercased prefix is matched against the start of each item's id string. Every item is
    // fetched, so a prefix search reads the whole history.
    const std::string prefix = text::asciiLowercased(idText);
    const auto all = store.fetch(FetchDescriptor{});
    if (!all) {
        reportError(err, all.error().description);
        return std::nullopt;
    }
    std::optional<ClipboardItem> found;
    for (const ClipboardItem& item : *all) {
        if (item.id.toString().rfind(prefix, 0) != 0)
            continue;
        // A second match ends the search at once, because a prefix must name exactly one item.
        if (found) {
            reportError(err, "the id " + idText + " is ambiguous: give more of it");
            return std::nullopt;
        }
        found = item;
    }
    if (!found)
        reportError(err, "no history item with id " + idText);
    return found;
}

// Prints one line per item: id, relative date, source app (or "-") and title, separated by tabs.
// With --json it prints one indented array of records without their text, and invalid UTF-8 is
// replaced instead of being thrown on.
void printItems(const std::vector<ClipboardItem>& items, bool json, std::ostream& out)
{
    if (json) {
        nlohmann::json array = nlohmann::json::array();
        for (const ClipboardItem& item : items)
            array.push_back(itemJSON(item, false));
        out << array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return;
    }
    // One clock reading is shared by all lines, so every relative date is measured from the same
    // moment.
    const SystemTime now = SystemClock().now();
    for (const ClipboardItem& item : items) {
        out << item.id.toString() << '\t' << item.relativeDate(now) << '\t'
            << item.sourceAppName.value_or("-") << '\t' << item.displayTitle() << '\n';
    }
}

// `list` and `search`: the newest items first, all of them or those matching the search.
int listNewest(Invocation& invocation, const HistoryArguments& arguments, std::optional<std::string> search)
{
    auto store = openStore(invocation);
    if (!store)
        return failure;
    // list passes no search and search passes its one argument. --limit goes to the store
    // unchanged.
    FetchDescriptor newest;
    newest.newestFirst = true;
    newest.matchingSearch = std::move(search);
    newest.limit = arguments.limit;
    const auto items = store->fetch(newest);
    if (!items)
        return reportError(invocation.err, items.error().description);
    printItems(*items, arguments.json, invocation.out);
    return success;
}

// The store and the one item that `show` and `delete` act on; the status to exit with when either
// cannot be had (already reported).
struct ItemInStore {
    std::unique_ptr<HistoryStore> store;
    std::optional<ClipboardItem> item;
    int status = success;
};

// Needs exactly one positional id, else it is a usage error. When the store cannot be opened or
// the item cannot be found, item stays empty and status is failure; the message has already been
// reported.
ItemInStore openItem(Invocation& invocation, const HistoryArguments& arguments, const char* command)
{
    ItemInStore result;
    if (arguments.positional.size() != 1) {
        result.status =
            reportError(invocation.err, std::string("history ") + command + " needs an item id", usageError);
        return result;
    }
    result.store = openStore(invocation);
    if (result.store)
        result.item = findItem(*result.store, arguments.positional.front(), invocation.err);
    if (!result.item)
        result.status = failure;
    return result;
}

// show picks one of three outputs, in this order: the raw bytes of one flavour with --flavor, a
// JSON object with --json, or else a readable summary followed by each text flavour.
int show(Invocation& invocation, const HistoryArguments& arguments)
{
    auto [store, item, status] = openItem(invocation, arguments, "show");
    if (!item)
        return status;

    if (arguments.flavour) {
        const std::string& flavour = *arguments.flavour;
        // The text is written exactly as stored, with no newline added, so it can be piped on
        // unchanged.
        if (flavour == "text") {
            if (!item->textContent)
                return reportError(invocation.err, "the item has no text flavour");
            invocation.out << *item->textContent;
            return success;
        }
        // readValues lets only html, rtf and image reach this point besides text, so any name
        // other than html or rtf selects the image.
        const ExternalBytes& bytes = flavour == "html"  ? item->htmlData
                                     : flavour == "rtf" ? item->rtfData
                                                        : item->imageData;
        if (!bytes)
            return reportError(invocation.err, "the item has no " + flavour + " flavour");
        // A flavour the item holds can still fail to load from the store. get then gives null, and
        // that is reported separately from a missing flavour.
        const Bytes* data = bytes.get();
        if (!data)
            return reportError(invocation.err,
                               "cannot read the item's " + flavour + " flavour from the store");
        invocation.out.write(reinterpret_cast<const char*>(data->data()),
                             static_cast<std::streamsize>(data->size()));
        return success;
    }

    if (arguments.json) {
        nlohmann::json json = itemJSON(*item, true);
        // RTF and HTML go into the JSON as strings, or null when absent or unreadable. An image
        // appears only as its byte count.
        for (const auto& [name, field] :
             {std::pair{"rtf", &item->rtfData}, std::pair{"html", &item->htmlData}}) {
            const Bytes* data = field->get();
            json[name] = data ? nlohmann::json(stringFromBytes(*data)) : nlohmann::json(nullptr);
        }
        json["imageBytes"] =
            item->imageData ? nlohmann::json(item->imageData.size()) : nlohmann::json(nullptr);
        invocation.out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return success;
    }

    std::ostream& out = invocation.out;
    out << "id: " << item->id.toString() << "\n"
        << "type: " << rawValue(item->contentType) << "\n"
        << "created: " << iso8601(item->createdAt) << "\n"
        << "source: " << item->sourceAppName.value_or("-") << "\n"
        << "title: " << item->displayTitle() << "\n";
    if (item->imageData)
        out << "image: " << item->imageData.size() << " bytes\n";
    const auto printFlavour = [&](const char* name, const std::optional<std::string>& content) {
        if (!content)
            return;
        out << "\n--- " << name << " ---\n" << *content;
        // Each flavour ends on a newline so the next "---" heading starts its own line. An empty
        // flavour prints only its heading.
        if (!content->empty() && content->back() != '\n')
            out << "\n";
    };
    printFlavour("text", item->textContent);
    for (const auto& [name, field] : {std::pair{"rtf", &item->rtfData}, std::pair{"html", &item->htmlData}}) {
        // RTF and HTML bytes are made valid UTF-8 before printing. A flavour that cannot be read
        // is skipped without a message.
        if (const Bytes* data = field->get())
            printFlavour(name, text::toValidUTF8(stringFromBytes(*data)));
    }
    return success;
}

// delete removes the one item the id names, then saves. Nothing is written unless the item was
// found.
int remove(Invocation& invocation, const HistoryArguments& arguments)
{
    auto [store, item, status] = openItem(invocation, arguments, "delete");
    if (!item)
        return status;
    store->remove(item->id);
    if (const auto saved = store->save(); !saved)
        return reportError(invocation.err, saved.error().description);
    return success;
}

// clear removes every fetched item one by one, then saves once. Nothing is removed when the fetch
// fails.
int clear(Invocation& invocation, const HistoryArguments& arguments)
{
    if (!arguments.positional.empty())
        return reportError(invocation.err, "history clear takes no arguments", usageError);
    auto store = openStore(invocation);
    if (!store)
        return failure;
    const auto items = store->fetch(FetchDescriptor{});
    if (!items)
        return reportError(invocation.err, items.error().description);
    for (const ClipboardItem& item : *items)
        store->remove(item.id);
    if (const auto saved = store->save(); !saved)
        return reportError(invocation.err, saved.error().description);
    return success;
}

// The texts `add` records: its arguments, then the lines of --lines (blank lines left out).
std::optional<std::vector<std::string>> textsToAdd(const HistoryArguments& arguments, std::ostream& err)
{
    std::vector<std::string> texts = arguments.positional;
    if (arguments.lines) {
        const std::optional<std::string> contents = readInput(*arguments.lines, err);
        if (!contents)
            return std::nullopt;
        // Splits on "\n", drops a "\r" before it, and skips lines that are blank after trimming:
        // "a\r\n\n b\n" gives "a" and " b". A final newline leaves begin one past the end, so it
        // adds no empty line.
        std::size_t begin = 0;
        while (begin < contents->size()) {
            std::size_t end = contents->find('\n', begin);
            if (end == std::string::npos)
                end = contents->size();
            std::string_view line(contents->data() + begin, end - begin);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (!text::trimSpacesAndNewlines(line).empty())
                texts.emplace_back(line);
            begin = end + 1;
        }
    }
    // Every text, arguments first, is checked before anything is stored. The count starts at 1 in
    // that combined order, so with one argument a bad second line is reported as text 3.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!text::isValidUTF8(texts[i])) {
            reportError(err, "text " + std::to_string(i + 1) + " is not UTF-8");
            return std::nullopt;
        }
    }
    return texts;
}

// `add`: records texts as the monitor records a copy, one item each, the last one newest.
int add(Invocation& invocation, const HistoryArguments& arguments)
{
    if (arguments.positional.empty() && !arguments.lines)
        return reportError(invocation.err, "history add needs TEXT or --lines FILE", usageError);
    const auto texts = textsToAdd(arguments, invocation.err);
    if (!texts)
        return failure;
    auto store = openStore(invocation);
    if (!store)
        return failure;
    const SystemTime now = SystemClock().now();
    // Items are stamped now, now+1µs, now+2µs and so on, in the order given. All of them are
    // inserted before one save.
    for (std::size_t i = 0; i < texts->size(); ++i) {
        ClipboardItem item;
        item.id = UUID::random();
        item.contentType = ClipboardContentType::text;
        item.textContent = (*texts)[i];
        item.sourceAppName = arguments.app;
        // A microsecond apart, so that the order holds for every reader of the times.
        item.createdAt = now + std::chrono::microseconds(static_cast<std::int64_t>(i));
        store->insert(item);
    }
    if (const auto saved = store->save(); !saved)
        return reportError(invocation.err, saved.error().description);
    return success;
}

} // namespace

// The subcommand name is checked before options are read, so an unknown name is reported as such
// and not as an unknown option.
int runHistoryCommand(Invocation& invocation)
{
    if (invocation.arguments.empty())
        return reportError(invocation.err,
                           "history needs a command: list, show, search, add, delete or clear", usageError);
    const std::string command = invocation.arguments.front();
    static constexpr std::string_view commands[] = {"list", "show", "search", "add", "delete", "clear"};
    if (std::find(std::begin(commands), std::end(commands), command) == std::end(commands))
        return reportError(invocation.err, "unknown history command \"" + command + "\" (see brimla --help)",
                           usageError);
    // Options are read only from the words after the subcommand. When readOptions gives none, the
    // exit is usageError with nothing more printed here.
    const auto options = readOptions(invocation, "history " + command, acceptedOptions(command),
                                     {invocation.arguments.begin() + 1, invocation.arguments.end()});
    if (!options)
        return usageError;
    HistoryArguments arguments;
    if (auto problem = readValues(*options, arguments))
        return reportError(invocation.err, *problem, usageError);

    if (command == "list") {
        if (!arguments.positional.empty())
            return reportError(invocation.err, "history list takes no arguments", usageError);
        return listNewest(invocation, arguments, std::nullopt);
    }
    if (command == "show")
        return show(invocation, arguments);
    if (command == "add")
        return add(invocation, arguments);
    if (command == "search") {
        if (arguments.positional.size() != 1)
            return reportError(invocation.err, "history search needs the text to look for", usageError);
        return listNewest(invocation, arguments, arguments.positional.front());
    }
    if (command == "delete")
        return remove(invocation, arguments);
    return clear(invocation, arguments);
}

} // namespace brimla::cli
