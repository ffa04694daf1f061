/*
 * Tests a settings store that keeps its values in one JSON file, together with the descriptor
 * owner it uses and the functions that choose its folders from the environment. Each fixture test
 * gets a temporary folder, and its settings path sits in a "config" subfolder that does not exist
 * until something writes there. Effects that cross processes are tested by forking children with
 * startChild, and each one must be paired with childSucceeded so that the child is reaped and its
 * result checked. A CapturingLogSink only sees errors logged after it is created, so each test
 * makes its sink before the call whose logging it checks.
 */
#include "adapters/linux/files/JSONFileSettings.h"

#include "adapters/linux/files/XDGPaths.h"
#include "support/CapturingLogSink.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brimla {
namespace {

using JSON = nlohmann::json;
namespace fs = std::filesystem;

// Runs work in a forked child with its own settings objects; true when it exited with success.
pid_t startChild(const std::function<bool()>& work)
{
    std::fflush(nullptr); // or the child would print the parent's buffered output again
    pid_t pid = fork();
    // Only the child gets 0 here. It swallows every exception so that none unwinds into the test
    // framework it copied from the parent. It leaves by _exit so that no atexit handlers or static
    // destructors of the parent's copy run.
    if (pid == 0) {
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
    }
    // In the parent this is the child's id, or -1 when fork failed, which childSucceeded treats as
    // failure.
    return pid;
}

bool childSucceeded(pid_t pid)
{
    int status = 0;
    // This blocks until that child ends. A negative pid or a wait that reports another pid counts
    // as failure.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    // A child killed by a signal is not WIFEXITED, so it counts as failure just like exit status
    // 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only error-level lines in the "Settings" category count; errors from other categories are
// ignored.
bool loggedError(const test::CapturingLogSink& log)
{
    for (const auto& line : log.lines()) {
        if (line.category == "Settings" && line.level == LogLevel::error)
            return true;
    }
    return false;
}

class JSONFileSettingsTest : public testing::Test {
protected:
    test::TempDir m_dir;
    // Members are initialised in declaration order, so m_dir must stay declared before m_file,
    // which is built from it.
    fs::path m_file = m_dir / "config" / "settings.json";

    JSON fileContents(const fs::path& file) const { return JSON::parse(test::readFile(file)); }
    JSON fileContents() const { return fileContents(m_file); }
    // The files a broken settings file was kept in.
    std::set<fs::path> setAsideFiles() const
    {
        std::set<fs::path> files;
        // directory_iterator throws when the folder is missing, so call this only once the
        // settings file has been written.
        for (const auto& entry : fs::directory_iterator(m_file.parent_path())) {
            // This is a prefix match, so every suffix counts. Callers compare the set before and
            // after a write to find the copy that the write made.
            if (entry.path().filename().string().starts_with("settings.json.broken-"))
                files.insert(entry.path());
        }
        return files;
    }
};

TEST_F(JSONFileSettingsTest, everyValueTypeRoundTripsThroughTheFile)
{
    // There is one key for each kind of value, with edge cases: the largest int64, a whole double,
    // a string with non-ASCII text, a quote and a newline, an empty string, and bytes including
    // 0x00 and 0xff, plus empty bytes.
    const std::map<std::string, SettingValue> values = {
        {"flag", true},
        {"off", false},
        {"count", std::int64_t{-3}},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 2.5},
        {"whole", 3.0},
        {"name", std::string("Grüße \"quoted\"\n")},
        {"empty", std::string()},
        {"shortcut", Bytes{0x00, 0xff, 0x10}},
        {"noBytes", Bytes{}},
    };
    JSONFileSettings writer(m_file);
    for (const auto& [key, value] : values)
        ASSERT_TRUE(writer.setValue(key, value)) << key;

    // A fresh instance has no cache: everything comes from the file, with its type intact.
    JSONFileSettings reader(m_file);
    for (const auto& [key, value] : values)
        EXPECT_EQ(reader.value(key), value) << key;

    // Bytes are stored as an object tagged "$type": "data" with a base64 payload. Three bytes
    // encode to four base64 characters with no padding, and no bytes give an empty string.
    const JSON expected = {
        {"flag", true},
        {"off", false},
        {"count", -3},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 2.5},
        {"whole", 3.0},
        {"name", "Grüße \"quoted\"\n"},
        {"empty", ""},
        {"shortcut", {{"$type", "data"}, {"base64", "AP8Q"}}},
        {"noBytes", {{"$type", "data"}, {"base64", ""}}},
    };
    const JSON onDisk = fileContents();
    // JSON equality treats 3 and 3.0 as equal, which is why the type of "whole" is checked
    // separately.
    EXPECT_EQ(onDisk, expected);
    // A whole double must stay a double, or it would read back as an integer.
    EXPECT_TRUE(onDisk["whole"].is_number_float());
}

TEST_F(JSONFileSettingsTest, writesLeaveOnlyTheFileAndItsLockInAPrivateFolder)
{
    // Two folder levels are missing here, so the first write must create both of them.
    const fs::path file = m_dir / "a" / "b" / "settings.json";
    JSONFileSettings settings(file);
    ASSERT_TRUE(settings.setValue("k", std::int64_t{1}));
    ASSERT_TRUE(settings.setValue("k", std::int64_t{2}));
    ASSERT_TRUE(settings.removeValue("k"));

    // Every created level is checked, not only the one holding the file.
    for (const fs::path& folder : {m_dir / "a", m_dir / "a" / "b"}) {
        struct stat status = {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        names.insert(entry.path().filename().string());
    // A temporary file left behind by any of the three writes would show up here as a third name.
    EXPECT_EQ(names, (std::set<std::string>{"settings.json", "settings.json.lock"}));
    // Removing the only key leaves an empty object in the file rather than deleting the file.
    EXPECT_EQ(fileContents(file), JSON::object());
}

TEST_F(JSONFileSettingsTest, defaultsApplyButAreNeverWritten)
{
    JSONFileSettings settings(m_file);
    settings.registerDefaults(
        {{"maxHistoryItems", std::int64_t{500}}, {"aiProvider", std::string("anthropic")}});
    EXPECT_EQ(settings.integer("maxHistoryItems"), 500);

    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{20}));
    EXPECT_EQ(settings.integer("maxHistoryItems"), 20);
    // Only the key set explicitly is written; the registered "aiProvider" default never reaches
    // the file.
    EXPECT_EQ(fileContents(), (JSON{{"maxHistoryItems", 20}}));

    ASSERT_TRUE(settings.removeValue("maxHistoryItems"));
    // Once the stored 20 is removed, the registered 500 shows again.
    EXPECT_EQ(settings.integer("maxHistoryItems"), 500);
    EXPECT_EQ(settings.string("aiProvider"), "anthropic");
    EXPECT_EQ(fileContents(), JSON::object());

    // Another instance (another program) does not see this one's defaults.
    EXPECT_EQ(JSONFileSettings(m_file).value("aiProvider"), std::nullopt);
}

TEST_F(JSONFileSettingsTest, corruptFileReadsAsEmptyAndIsReplacedOnlyByTheNextWrite)
{
    // The cases are a truncated object, a top-level array, a top-level string, an empty file, and
    // a byte that is not UTF-8 inside a string. Set-aside copies pile up in the same folder across
    // iterations.
    for (const char* corrupt : {"{\"truncated\": 1", "[1, 2]", "\"text\"", "", "{\"a\": \"\xff\"}"}) {
        SCOPED_TRACE(testing::PrintToString(corrupt));
        test::writeFile(m_file, corrupt);
        // The sink is created before the settings object so that the error logged while loading
        // the corrupt file is captured.
        test::CapturingLogSink log;

        JSONFileSettings settings(m_file);
        settings.registerDefaults({{"truncated", std::int64_t{7}}});
        // The corrupt file reads as empty, so "truncated" gives the default 7, even where the
        // file's text holds "truncated": 1.
        EXPECT_EQ(settings.integer("truncated"), 7);
        EXPECT_TRUE(loggedError(log));
        // Removing an absent key succeeds without rewriting the file, so the corrupt bytes are
        // still there on the next line.
        EXPECT_TRUE(settings.removeValue("absent"));
        EXPECT_EQ(test::readFile(m_file), corrupt);

        const std::set<fs::path> asideBefore = setAsideFiles();
        ASSERT_TRUE(settings.setValue("fresh", true));
        EXPECT_EQ(fileContents(), (JSON{{"fresh", true}}));
        // The replaced file holds only "fresh", so "truncated" still comes from the default.
        EXPECT_EQ(settings.integer("truncated"), 7);

        // What it held is kept beside it, under a name of its own, and the log says where.
        std::set<fs::path> kept;
        // Both sets are sorted, as set_difference needs, and the difference isolates the one copy
        // made by this iteration's write.
        std::ranges::set_difference(setAsideFiles(), asideBefore, std::inserter(kept, kept.end()));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(test::readFile(*kept.begin()), corrupt);
        // Some logged line must name the full path of the kept copy.
        EXPECT_TRUE(std::ranges::any_of(log.lines(), [&](const test::CapturingLogSink::Line& line) {
            return line.message.find(kept.begin()->string()) != std::string::npos;
        }));
    }
}

TEST_F(JSONFileSettingsTest, unreadableEntriesAreAbsentAndSurviveWrites)
{
    // None of these entries maps to a setting value: null, an array, an untagged object, a data
    // tag with bad base64, an unknown "$type", and a data tag without a payload.
    const JSON original = {
        {"valid", 1},
        {"nothing", nullptr},
        {"list", {1, 2}},
        {"plainObject", {{"a", 1}}},
        {"badBase64", {{"$type", "data"}, {"base64", "@@@"}}},
        {"otherType", {{"$type", "date"}, {"base64", "AA=="}}},
        {"noPayload", {{"$type", "data"}}},
    };
    test::writeFile(m_file, original.dump());

    JSONFileSettings settings(m_file);
    EXPECT_EQ(settings.value("valid"), SettingValue(std::int64_t{1}));
    for (const char* key : {"nothing", "list", "plainObject", "badBase64", "otherType", "noPayload"})
        EXPECT_EQ(settings.value(key), std::nullopt) << key;

    // A newer version of the programs may have written them; this one must not drop them.
    ASSERT_TRUE(settings.setValue("added", std::string("x")));
    JSON expected = original;
    expected["added"] = "x";
    // The rewritten file keeps every unreadable entry unchanged beside the new key.
    EXPECT_EQ(fileContents(), expected);
}

TEST_F(JSONFileSettingsTest, valuesJSONCannotHoldAreRefusedAndTheFileIsKept)
{
    JSONFileSettings settings(m_file);
    ASSERT_TRUE(settings.setValue("kept", std::int64_t{1}));
    const std::string before = test::readFile(m_file);

    test::CapturingLogSink log;
    // The refused inputs are infinity, NaN, a string that is not UTF-8, and a key that is not
    // UTF-8.
    const Status infinite = settings.setValue("infinite", std::numeric_limits<double>::infinity());
    ASSERT_FALSE(infinite.ok());
    EXPECT_EQ(infinite.error().description, "cannot store \"infinite\": JSON has no infinite or NaN numbers");
    EXPECT_FALSE(settings.setValue("nan", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(settings.setValue("latin1", std::string("caf\xe9")));
    EXPECT_FALSE(settings.setValue("bad\xff key", true));
    EXPECT_TRUE(loggedError(log));

    // The file is byte for byte what it was, so a refused value causes no rewrite at all.
    EXPECT_EQ(test::readFile(m_file), before);
    // Nor is a refused value kept in memory, where a later read could see it.
    EXPECT_EQ(settings.value("infinite"), std::nullopt);
    EXPECT_EQ(settings.value("latin1"), std::nullopt);
}

TEST_F(JSONFileSettingsTest, setValueFailsWhenTheFolderCannotBeCreated)
{
    // A regular file stands where the settings folder would go, so creating that folder must fail.
    test::writeFile(m_dir / "notAFolder", "");
    JSONFileSettings settings(m_dir / "notAFolder" / "settings.json");
    test::CapturingLogSink log;

    EXPECT_FALSE(settings.setValue("k", true));
    EXPECT_TRUE(loggedError(log));
    // The failed write leaves no value behind in the cache.
    EXPECT_EQ(settings.value("k"), std::nullopt);
}

TEST_F(JSONFileSettingsTest, changeByAnotherProcessIsSeenOnTheNextRead)
{
    JSONFileSettings settings(m_file);
    ASSERT_TRUE(settings.setValue("count", std::int64_t{1}));
    ASSERT_EQ(settings.integer("count"), 1); // cached now

    // The child builds its own instance after the fork, so it shares nothing cached with the
    // parent's instance.
    pid_t child =
        startChild([this] { return JSONFileSettings(m_file).setValue("name", std::string("child")).ok(); });
    ASSERT_TRUE(childSucceeded(child));
    EXPECT_EQ(settings.string("name"), "child");
    // The parent picks up the child's key on its next read, and the value it had cached for
    // "count" still matches the file.
    EXPECT_EQ(settings.integer("count"), 1);

    child = startChild([this] { return JSONFileSettings(m_file).removeValue("name").ok(); });
    ASSERT_TRUE(childSucceeded(child));
    EXPECT_EQ(settings.value("name"), std::nullopt);

    // An editor that rewrites the file in place keeps its inode.
    test::writeFile(m_file, R"({"count": 40})");
    // The inode is the same, so a changed inode alone cannot be what reveals an outside change.
    EXPECT_EQ(settings.integer("count"), 40);

    std::filesystem::remove(m_file);
    // A deleted file reads as holding no values, even though "count" was cached.
    EXPECT_EQ(settings.value("count"), std::nullopt);
}

TEST_F(JSONFileSettingsTest, sameSizedChangeWithinOneClockTickIsSeen)
{
    JSONFileSettings settings(m_file);
    ASSERT_TRUE(settings.setValue("count", std::int64_t{1}));
    ASSERT_EQ(settings.integer("count"), 1); // cached now
    struct stat cached = {};
    ASSERT_EQ(stat(m_file.c_str(), &cached), 0);

    // Two writes, so that the second new file may get the inode number that the first one freed
    // (ext4 hands it straight back).
    pid_t child = startChild([this] {
        JSONFileSettings other(m_file);
        // Status converts to bool here, so the second write runs only if the first one succeeded.
        return other.setValue("count", std::int64_t{2}) && other.setValue("count", std::int64_t{3});
    });
    ASSERT_TRUE(childSucceeded(child));
    // Timestamps are coarse (a kernel tick, a second on some file systems): as if all of this
    // happened within one, the file keeps its old modification time.
    const timespec times[2] = {cached.st_atim, cached.st_mtim};
    // This puts back the cached access and modification times; flag 0 follows symbolic links.
    ASSERT_EQ(utimensat(AT_FDCWD, m_file.c_str(), times, 0), 0);
    struct stat changed = {};
    ASSERT_EQ(stat(m_file.c_str(), &changed), 0);
    // {"count": 1} and {"count": 3} have the same length, so size and time both match the cached
    // file, yet the read below must still give 3.
    ASSERT_EQ(changed.st_size, cached.st_size);

    EXPECT_EQ(settings.integer("count"), 3);
}

TEST_F(JSONFileSettingsTest, processesWritingAtOnceLoseNothing)
{
    constexpr int keysPerProcess = 25;
    // The pipe is only a start gate; nothing is ever written into it.
    int startPipe[2];
    ASSERT_EQ(pipe(startPipe), 0);

    // Both wait for the same signal, so that their writes overlap.
    auto writer = [&](const std::string& prefix) {
        return startChild([&, prefix] {
            // The child closes its copy of the write end, otherwise its own descriptor would keep
            // its read from ever reaching end of file.
            close(startPipe[1]);
            char ignored;
            // read returns 0 only once every write end is closed. A byte or an error means the
            // gate did not work, and the child fails.
            if (read(startPipe[0], &ignored, 1) != 0)
                return false;
            JSONFileSettings settings(m_file);
            for (int i = 0; i < keysPerProcess; ++i) {
                if (!settings.setValue(prefix + std::to_string(i), std::int64_t{i}))
                    return false;
            }
            return true;
        });
    };
    pid_t first = writer("first");
    pid_t second = writer("second");
    // Once the parent closes its ends, no write end is left open, so both children's reads return
    // 0 together.
    close(startPipe[0]);
    close(startPipe[1]); // end of file: go
    ASSERT_TRUE(childSucceeded(first));
    ASSERT_TRUE(childSucceeded(second));

    JSONFileSettings settings(m_file);
    for (const char* prefix : {"first", "second"}) {
        for (int i = 0; i < keysPerProcess; ++i) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_EQ(settings.value(key), SettingValue(std::int64_t{i})) << key;
        }
    }
    // 2 × 25 = 50 keys exactly: no write from either process was lost, and nothing else was added.
    EXPECT_EQ(fileContents().size(), 2u * keysPerProcess);
}

// The settings' descriptors: each is closed exactly once, by its last owner.
TEST(FileDescriptorTest, closesWhatItOwnsOnceThroughMovesAndReplacement)
{
    // F_GETFD fails on a descriptor that is not open, so this tells whether a descriptor has been
    // closed.
    const auto isOpen = [](int fd) { return fcntl(fd, F_GETFD) != -1; };
    const int first = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int second = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    {
        FileDescriptor moved(first);
        FileDescriptor owner(std::move(moved));
        FileDescriptor replaced(second);
        // The move assignment closes the descriptor that "replaced" held (second) and takes over
        // first.
        replaced = std::move(owner);
        EXPECT_FALSE(moved.isValid()); // an owner that moved away closes nothing
        EXPECT_FALSE(owner.isValid());
        EXPECT_FALSE(isOpen(second));
        EXPECT_TRUE(isOpen(first));
        EXPECT_EQ(replaced.get(), first);
    }
    // first is closed only when its last owner, "replaced", leaves the scope.
    EXPECT_FALSE(isOpen(first));
}

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnvironment final {
public:
    // Each variable's earlier value is saved before it is changed; a null value means the variable
    // is unset.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    // Variables are restored in the order they were given, each to its saved value or back to
    // unset.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Each entry holds a name and its earlier value; nullopt means it was unset before.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(XDGPathsTest, usesAbsoluteXDGVariablesElseFoldersInHome)
{
    struct Case {
        const char* name;
        const char* xdgValue;
        const char* expectedConfig;
        const char* expectedData;
    };
    // Only an absolute XDG value is used as given. Unset, empty and relative values all fall back
    // to folders under HOME.
    const Case cases[] = {
        {"absolute", "/xdg/base", "/xdg/base", "/xdg/base"},
        {"unset", nullptr, "/home/user/.config", "/home/user/.local/share"},
        {"empty", "", "/home/user/.config", "/home/user/.local/share"},
        {"relative", "relative/base", "/home/user/.config", "/home/user/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment{
            {"HOME", "/home/user"}, {"XDG_CONFIG_HOME", c.xdgValue}, {"XDG_DATA_HOME", c.xdgValue}};
        EXPECT_EQ(xdg::configHome(), fs::path(c.expectedConfig));
        EXPECT_EQ(xdg::dataHome(), fs::path(c.expectedData));
        // The settings file sits in a "Brimla Clipboard" folder under the config home, and the
        // store folder has the same name under the data home.
        EXPECT_EQ(xdg::settingsFile(), fs::path(c.expectedConfig) / "Brimla Clipboard" / "settings.json");
        EXPECT_EQ(xdg::storeFolder(), fs::path(c.expectedData) / "Brimla Clipboard");
    }
}

TEST(XDGPathsTest, withoutHomeUsesTheUserDatabase)
{
    // The expected home comes from the password database entry of the current user id.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // The cast lets the initializer list deduce const char* for the null pointer as well as for
    // "".
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnvironment environment{
            {"HOME", home}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DATA_HOME", nullptr}};
        EXPECT_EQ(xdg::configHome(), fs::path(entry->pw_dir) / ".config");
        EXPECT_EQ(xdg::dataHome(), fs::path(entry->pw_dir) / ".local/share");
    }
}

} // namespace
} // namespace brimla
