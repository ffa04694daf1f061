// Runs the real `brimla` program against a store that the monitor wrote.

#include "adapters/fake/FakePasteboard.h"
#include "adapters/fake/FakeWorkspace.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "base/ManualMainQueue.h"
#include "history/ClipboardMonitor.h"
#include "history/HistoryStore.h"
#include "platform/PasteboardTypes.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

namespace type = pasteboard_type;

// Each test gets a fresh temporary directory, and SetUp fills a new store file in it by driving
// the real clipboard monitor with fake pasteboard, workspace and settings.
class CLIHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The monitor records four copies from two applications into a real store file.
        ManualClock clock(timeFromSecondsSince1970(1'800'000'000.5));
        // The queue runs on the manual clock, so advancing it both moves time forward and runs the
        // monitor's polls that are due.
        ManualMainQueue queue(clock);
        FakePasteboard pasteboard;
        FakeWorkspace workspace(queue);
        MemoryUserSettings settings;
        // The file does not exist yet in the fresh directory, so opening it here creates it; the
        // program itself refuses a missing store, as a later test shows.
        auto opened = HistoryStore::open(storeFile);
        ASSERT_TRUE(opened) << opened.error().description;
        ClipboardMonitor monitor({pasteboard, workspace, settings, queue, clock});
        // The store is attached before start, so the first poll already has somewhere to record.
        monitor.setStore(opened->get());
        monitor.start();

        // Bringing the app to the front first makes it the record's source; advancing one poll
        // interval lets the monitor see each change before the next copy overwrites the
        // pasteboard.
        const auto copy = [&](const std::shared_ptr<FakeRunningApplication>& app,
                              FakePasteboard::Flavours flavours) {
            workspace.bringToFront(app);
            pasteboard.writeFromOtherApp(flavours);
            queue.advance(ClipboardMonitor::pollInterval);
        };
        auto editor =
            workspace.makeApplication({"org.gnome.TextEditor", "Text Editor", 10, ActivationPolicy::regular});
        auto browser = workspace.makeApplication({"chromium", "Chromium", 11, ActivationPolicy::regular});
        // The leading and trailing spaces, the newline and the tab here are why the listed title
        // is "Meeting notes for Monday": runs of whitespace become one space and the ends are
        // trimmed.
        copy(editor, {{std::string(type::string), bytesFromString("  Meeting notes\n\tfor Monday  ")}});
        // Three flavours written in one copy make a single record, listed with the flavours text,
        // rtf, html.
        copy(browser, {{std::string(type::string), bytesFromString("Blåbær pie")},
                       {std::string(type::html), bytesFromString("<b>Blåbær</b> pie")},
                       {std::string(type::rtf), bytesFromString("{\\rtf1 Bl\\'e5b\\'e6r pie}")}});
        // A copy holding only an image becomes a record with content type "image" and the title
        // "Image".
        copy(browser, {{std::string(type::png), png}});
        copy(editor, {{std::string(type::string), bytesFromString("https://example.com/recipes")}});
    }

    // Inserts the program and "--store" with the fixture's file before the command; no standard
    // input is given.
    test::ProcessResult brimla(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(),
                         {test::builtProgram("src/brimla"), "--store", storeFile.string()});
        return test::runProcess(arguments);
    }

    // Uses EXPECT so a failing status is reported, but output that is not JSON makes parse throw,
    // which fails the test.
    nlohmann::json listJSON()
    {
        const auto result = brimla({"history", "list", "--json"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }

    // Indexes the newest-first list: 0 is the URL, 1 the image, 2 the browser's text and 3 the
    // editor's notes.
    std::string idOf(int index) { return listJSON()[index]["id"].get<std::string>(); }

    test::TempDir dir;
    // Declared after dir, so dir is already constructed when this initialiser runs; moving it
    // above dir would build the path from an unconstructed member.
    std::filesystem::path storeFile = dir / "clipboard.store";
    // Contains a NUL and a 0xff byte, so showing the image flavour must write raw bytes unchanged
    // for the comparison to hold.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0xff};
};

TEST_F(CLIHistoryTest, ListsRecordsAsJSONNewestFirst)
{
    const nlohmann::json items = listJSON();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["title"], "https://example.com/recipes");
    EXPECT_EQ(items[0]["sourceAppName"], "Text Editor");
    EXPECT_EQ(items[0]["isURL"], true);
    // Times are UTC with millisecond precision; the newest and oldest records are 1.5 s apart,
    // across the three poll advances after the first copy.
    EXPECT_EQ(items[0]["createdAt"], "2027-01-15T08:00:02.500Z");
    EXPECT_EQ(items[1]["contentType"], "image");
    EXPECT_EQ(items[1]["title"], "Image");
    EXPECT_EQ(items[1]["flavors"], nlohmann::json::array({"image"}));
    EXPECT_EQ(items[2]["title"], "Blåbær pie");
    EXPECT_EQ(items[2]["sourceAppName"], "Chromium");
    EXPECT_EQ(items[2]["flavors"], nlohmann::json::array({"text", "rtf", "html"}));
    EXPECT_EQ(items[3]["title"], "Meeting notes for Monday");
    EXPECT_EQ(items[3]["createdAt"], "2027-01-15T08:00:01.000Z");
    // 36 characters is the hyphenated text form of a UUID.
    EXPECT_EQ(items[3]["id"].get<std::string>().size(), 36u);

    const auto limited = brimla({"history", "list", "--limit", "2", "--json"});
    EXPECT_EQ(nlohmann::json::parse(limited.out).size(), 2u);

    const auto plain = brimla({"history", "list"});
    EXPECT_EQ(plain.exitStatus, 0);
    // The plain listing is tab-separated, with the source app name before the title.
    EXPECT_NE(plain.out.find("\tChromium\tBlåbær pie\n"), std::string::npos) << plain.out;
}

TEST_F(CLIHistoryTest, ShowsEveryFlavourAndWritesOneAsBytes)
{
    const std::string textID = idOf(2);
    const auto shown = brimla({"history", "show", textID});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    for (const char* expected :
         {"source: Chromium", "--- text ---\nBlåbær pie", "--- html ---\n<b>Blåbær</b> pie",
          "--- rtf ---\n{\\rtf1 Bl\\'e5b\\'e6r pie}"})
        EXPECT_NE(shown.out.find(expected), std::string::npos) << expected << "\n" << shown.out;

    EXPECT_EQ(brimla({"history", "show", textID, "--flavor", "html"}).out, "<b>Blåbær</b> pie");
    // An 8-character beginning of the id is enough to pick out the record.
    EXPECT_EQ(brimla({"history", "show", textID.substr(0, 8), "--flavor", "text"}).out, "Blåbær pie");
    const auto image = brimla({"history", "show", idOf(1), "--flavor", "image"});
    EXPECT_EQ(image.exitStatus, 0);
    // The image flavour comes out byte for byte, including the NUL and 0xff.
    EXPECT_EQ(image.out, stringFromBytes(png));

    // In JSON, each flavour's name is a key holding that flavour's text.
    const auto json = nlohmann::json::parse(brimla({"history", "show", textID, "--json"}).out);
    EXPECT_EQ(json["text"], "Blåbær pie");
    EXPECT_EQ(json["rtf"], "{\\rtf1 Bl\\'e5b\\'e6r pie}");
}

TEST_F(CLIHistoryTest, SearchesTextAndApplicationIgnoringCase)
{
    // An upper-case query with non-ASCII letters finds the lower-case title, so case is ignored
    // for å and æ as well as for ASCII.
    const auto byText = nlohmann::json::parse(brimla({"history", "search", "BLÅBÆR", "--json"}).out);
    ASSERT_EQ(byText.size(), 1u);
    EXPECT_EQ(byText[0]["title"], "Blåbær pie");
    const auto byApp = nlohmann::json::parse(brimla({"history", "search", "chromium", "--json"}).out);
    // The app name is searched too: both Chromium records, the text and the image, match.
    EXPECT_EQ(byApp.size(), 2u);
    EXPECT_TRUE(
        nlohmann::json::parse(brimla({"history", "search", "nothing like it", "--json"}).out).empty());
}

TEST_F(CLIHistoryTest, DeletesOneItemAndClearsAll)
{
    const std::string id = idOf(0);
    const auto deleted = brimla({"history", "delete", id});
    EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
    const auto remaining = listJSON();
    EXPECT_EQ(remaining.size(), 3u);
    // The deleted record was the newest, so the image is now first.
    EXPECT_NE(remaining[0]["id"], id);

    EXPECT_EQ(brimla({"history", "clear"}).exitStatus, 0);
    EXPECT_TRUE(listJSON().empty());
}

// Texts from the arguments, then the non-blank lines of a file or of standard input, the last one
// newest; the search that finds them is the store's, index and all.
TEST_F(CLIHistoryTest, AddRecordsTextsAndLinesNewestLast)
{
    test::TempDir files;
    // The file mixes a CRLF ending, an empty line, a whitespace-only line and a last line with no
    // newline; the expected titles show the "\r" is dropped and only the three real lines are
    // kept.
    test::writeFile(files / "lines.txt", "Linje én\r\n\n   \nGrüße aus Köln\nlast line without an end");
    const auto added = brimla(
        {"history", "add", "--app", "Skript", "første", "andre", "--lines", (files / "lines.txt").string()});
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    // Called directly rather than through brimla(), which passes no standard input.
    const auto fromInput = test::runProcess(
        {test::builtProgram("src/brimla"), "--store", storeFile.string(), "history", "add", "--lines", "-"},
        "from standard input\n");
    ASSERT_EQ(fromInput.exitStatus, 0) << fromInput.err;

    // The fixture's four copies were made on a clock a year ahead, so they stay the newest.
    const auto items = listJSON();
    // Two argument texts, three file lines and one standard-input line make six new records.
    ASSERT_EQ(items.size(), 4u + 6u);
    // Newest first: the standard-input add ran last, and within the first add the file's lines
    // come after the argument texts, its last line newest.
    const std::vector<std::string> expected = {
        "from standard input", "last line without an end", "Grüße aus Köln", "Linje én", "andre", "første"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(items[4 + i]["title"], expected[i]) << i;
    // Records from the add with --app carry that name as their source; the standard-input add gave
    // none, so its source is null.
    EXPECT_EQ(items[5]["sourceAppName"], "Skript");
    EXPECT_TRUE(items[4]["sourceAppName"].is_null());

    // "GRÜSSE" finds "Grüße", so the search treats ß and "SS" as equal, not just upper and lower
    // case.
    const auto found = brimla({"history", "search", "GRÜSSE", "--json"});
    ASSERT_EQ(found.exitStatus, 0) << found.err;
    const auto matches = nlohmann::json::parse(found.out);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["title"], "Grüße aus Köln");

    // A single Latin-1 byte that is not valid UTF-8; the add is refused and names the first text.
    test::writeFile(files / "latin1.txt", "caf\xe9\n");
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } refused[] = {
        {{"history", "add"}, 2, "history add needs TEXT or --lines FILE"},
        {{"history", "add", "--lines", (files / "missing.txt").string()}, 1, "missing.txt"},
        {{"history", "add", "--lines", (files / "latin1.txt").string()}, 1, "text 1 is not UTF-8"},
        {{"history", "add", "x", "--json"}, 2, "history add: unknown option --json"},
    };
    // Usage errors give status 2, while a missing file or bad text gives 1; either way the message
    // is looked for inside standard error.
    for (const auto& c : refused) {
        const auto result = brimla(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(listJSON().size(), 10u); // nothing of a refused add was recorded
}

TEST_F(CLIHistoryTest, BadInputGivesAClearErrorAndAFailingStatus)
{
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"history", "show", "00000000-0000-4000-8000-000000000000"},
         1,
         "no history item with id 00000000-0000-4000-8000-000000000000"},
        // The version digit of a random id is always 4, so this beginning matches none.
        {{"history", "delete", "ffffffff-ffff-f"}, 1, "no history item with id ffffffff-ffff-f"},
        {{"history", "show", "not-an-id!"}, 1, "is not a history item id"},
        {{"history", "show", idOf(1), "--flavor", "html"}, 1, "the item has no html flavour"},
        {{"history", "show", idOf(1), "--flavor", "pdf"}, 2, "--flavor needs one of"},
        {{"history", "list", "--limit", "ten"}, 2, "--limit needs a whole number"},
        {{"history", "list", "--limit"}, 2, "history list: --limit needs a value"},
        {{"history", "list", "--json=yes"}, 2, "history list: --json takes no value"},
        {{"history", "delete", idOf(0), "--json"}, 2, "history delete: unknown option --json"},
        {{"history", "frobnicate"}, 2, "unknown history command"},
        {{"paste"}, 2, "unknown command \"paste\""},
    };
    for (const auto& c : cases) {
        const auto result = brimla(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status) << c.arguments.back();
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // rfind starting at position 0 can only match there, so this checks every message begins
        // with "brimla: ".
        EXPECT_EQ(result.err.rfind("brimla: ", 0), 0u) << result.err;
    }
}

// Every command reads its options alike: "--name VALUE" or "--name=VALUE", the tool's --store before
// or after the command, and "--" before an argument that begins with dashes.
TEST_F(CLIHistoryTest, OptionsAreReadAlikeWhereverTheyStand)
{
    const auto spaced = brimla({"history", "list", "--limit", "1", "--json"});
    // Option order and the "=" form give output identical to the spaced form.
    const auto joined = brimla({"history", "list", "--json", "--limit=1"});
    EXPECT_EQ(joined.exitStatus, 0) << joined.err;
    EXPECT_EQ(joined.out, spaced.out);
    EXPECT_EQ(nlohmann::json::parse(joined.out).size(), 1u);

    // --store comes after the command, in its "=" form, and is still applied.
    const auto storeAfter = test::runProcess(
        {test::builtProgram("src/brimla"), "history", "list", "--json", "--store=" + storeFile.string()});
    EXPECT_EQ(storeAfter.exitStatus, 0) << storeAfter.err;
    EXPECT_EQ(nlohmann::json::parse(storeAfter.out).size(), 4u);

    // After "--", "--limit" is a search term; no record contains it, so the result is an empty
    // JSON array followed by a newline.
    const auto dashes = brimla({"history", "search", "--json", "--", "--limit"});
    EXPECT_EQ(dashes.exitStatus, 0) << dashes.err;
    EXPECT_EQ(dashes.out, "[]\n");
}

TEST_F(CLIHistoryTest, UnreadableOrMissingStoresAreReportedNotCreated)
{
    // A file of 4096 'g' bytes, which the store cannot open as a database.
    test::writeFile(dir / "garbage.store", std::string(4096, 'g'));
    const auto garbage = test::runProcess(
        {test::builtProgram("src/brimla"), "--store", (dir / "garbage.store").string(), "history", "list"});
    EXPECT_EQ(garbage.exitStatus, 1);
    EXPECT_NE(garbage.err.find("not a database"), std::string::npos) << garbage.err;
    // A failed open does not rewrite or truncate the file.
    EXPECT_EQ(test::readFile(dir / "garbage.store"), std::string(4096, 'g')); // left untouched

    const auto missing = test::runProcess(
        {test::builtProgram("src/brimla"), "--store", (dir / "typo.store").string(), "history", "list"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
    // Naming a missing store reports it and does not create the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "typo.store"));
}

TEST_F(CLIHistoryTest, HelpDescribesTheCommands)
{
    // Help goes to standard output with status 0 and lists each history command and the --store
    // option.
    const auto help = test::runProcess({test::builtProgram("src/brimla"), "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* command : {"history list", "history show", "history search", "history delete",
                                "history clear", "--store PATH"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

} // namespace
} // namespace brimla
