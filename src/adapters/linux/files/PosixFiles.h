#pragma once

// The POSIX file plumbing under the settings file: descriptors that close themselves, a file read
// with its status, folders private to the user, a lock shared between processes, and a file
// replaced whole. A failure leaves errno saying why, for the caller's message.

#include "base/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace brimla {

// Owns one open file descriptor, or none, and closes it when destroyed.
class FileDescriptor final {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// None when the file cannot be opened; errno is ENOENT when it does not exist.
FileDescriptor openForReading(const std::filesystem::path& file);

// The whole text of an open file, and its status from the same descriptor, so that both describe
// one version even when a writer renames a new file over its name meanwhile.
bool readWhole(const FileDescriptor& file, std::string& text, struct stat& status);

// Like create_directories, but every folder it makes is private to the user.
bool makePrivateFolders(const std::filesystem::path& folder);

// A folder of this user's own in a place every user may write (the shared temporary folder):
// made private when missing. One already there is taken only when it is a real folder (not a
// link) owned by this user, and is then made private; another user's is refused, saying why.
Status claimPrivateFolder(const std::filesystem::path& folder);

// Opens the lock file (made private to the user if missing) and waits for an exclusive lock on
// it, held until the descriptor closes. None when the file cannot be opened or locked.
FileDescriptor lockExclusively(const std::filesystem::path& lockFile);

struct ReplacedFile {
    FileDescriptor file; // none when the old file was left as it was
    struct stat status = {};
};

// Writes the text to a new file beside the given one and renames it over that one, after syncing
// it; then syncs the folder, so that the rename, not only the contents, survives a crash. A reader
// sees either version whole, never a mix. Gives the new file, still open, and its status.
ReplacedFile replaceWhole(const std::filesystem::path& file, std::string_view text);

} // namespace brimla
