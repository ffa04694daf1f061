// A folder of the user's own in a place every user may write.

#include "adapters/linux/files/PosixFiles.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimla {
namespace {

// lstat does not follow symbolic links, so a link is reported as a link. A failure is recorded as
// a non-fatal expectation, and the zeroed status is returned.
struct stat statusOf(const std::filesystem::path& path)
{
    struct stat status = {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(ClaimPrivateFolderTest, MakesOrTightensTheUsersOwnFolder)
{
    const test::TempDir shared;
    const auto missing = shared / "brimla-missing";
    const auto open = shared / "brimla-open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, static_cast<std::filesystem::perms>(0777));

    // A folder that is missing gets created; one that exists with mode 0777 gets tightened.
    for (const auto& folder : {missing, open}) {
        SCOPED_TRACE(folder.string());
        EXPECT_TRUE(claimPrivateFolder(folder).ok());
        const struct stat status = statusOf(folder);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The 07777 mask also covers the setuid, setgid and sticky bits, so none of them may be
        // left set.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        // The folder must be owned by the user running the test.
        EXPECT_EQ(status.st_uid, ::getuid());
    }
}

TEST(ClaimPrivateFolderTest, RefusesWhatAnotherUserMadeFirst)
{
    const test::TempDir shared;
    // Another user's folder (which only a test running as root can make), a link to a folder of
    // ours, and a file.
    const auto theirs = shared / "brimla-theirs";
    const auto link = shared / "brimla-link";
    const auto file = shared / "brimla-file";
    std::filesystem::create_directory(shared / "ours");
    std::filesystem::create_directory_symlink(shared / "ours", link);
    {
        std::ofstream(file.string()) << "x";
    }
    // The link and the file are refused for every user. The folder owned by another user is added
    // only when running as root.
    std::vector<std::filesystem::path> refused{link, file};
    if (::getuid() == 0) {
        std::filesystem::create_directory(theirs);
        std::filesystem::permissions(theirs, static_cast<std::filesystem::perms>(0777));
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        refused.push_back(theirs);
    }

    for (const auto& folder : refused) {
        SCOPED_TRACE(folder.string());
        const Status claimed = claimPrivateFolder(folder);
        ASSERT_FALSE(claimed.ok());
        // The error must name the refused path.
        EXPECT_NE(claimed.error().description.find(folder.string()), std::string::npos);
    }
    if (::getuid() == 0) {
        EXPECT_EQ(statusOf(theirs).st_mode & 07777, 0777u); // left as it was
        EXPECT_NE(statusOf(theirs).st_uid, ::getuid());
    }
}

} // namespace
} // namespace brimla
