// The autostart entry: the program's path quoted so that any path starts that program and nothing
// else, and the path of a program replaced while it runs.

#include "adapters/linux/files/XDGAutostart.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brimla {
namespace {

namespace fs = std::filesystem;

TEST(XDGAutostartTest, QuotesEveryReservedCharacterOfTheProgramsPath)
{
    struct Case {
        std::string program;
        std::string exec; // the Exec line as written
    };
    const Case cases[] = {
        {"/opt/Brimla Clipboard/bin/app", R"(Exec="/opt/Brimla Clipboard/bin/app")"},
        {"/x/say \"hi\" `now` $HOME", R"(Exec="/x/say \\"hi\\" \\`now\\` \\$HOME")"},
        {"/x/back\\slash", R"(Exec="/x/back\\\\slash")"},
        {"/x/100%/app %u", R"(Exec="/x/100%%/app %%u")"},
        {"/x/a;b|c&d<e>f~g*h?i#j(k)'l", R"(Exec="/x/a;b|c&d<e>f~g*h?i#j(k)'l")"},
        // A line break would otherwise end the value and start a key of its own.
        {"/x/a\nHidden=true\tb\rc", R"(Exec="/x/a\nHidden=true\tb\rc")"},
    };
    for (const Case& each : cases) {
        test::TempDir home;
        XDGAutostart autostart(home.path(), each.program);
        ASSERT_TRUE(autostart.enable());
        const std::string entry = test::readFile(autostart.entryFile());
        EXPECT_NE(entry.find("\n" + each.exec + "\n"), std::string::npos) << entry;
        EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 8) << entry;
        EXPECT_TRUE(autostart.isEnabled()) << entry;
    }
}

TEST(XDGAutostartTest, AReplacedProgramIsNamedByItsPath)
{
    test::TempDir dir;
    const fs::path program = dir / "app";
    fs::copy_file("/bin/sleep", program);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(program.c_str(), "app", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path link = "/proc/" + std::to_string(child) + "/exe";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code error;
    while (fs::read_symlink(link, error) != program && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(XDGAutostart::programNamedBy(link), program);

    // An upgrade puts a new file in its place while it runs.
    test::writeFile(dir / "app.new", "#!/bin/sh\n");
    fs::rename(dir / "app.new", program);
    EXPECT_EQ(fs::read_symlink(link, error).string(), program.string() + " (deleted)");
    EXPECT_EQ(XDGAutostart::programNamedBy(link), program);

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace
} // namespace brimla
