/*
 * Implements the POSIX file helpers. A descriptor owner closes its descriptor when destroyed or
 * move-assigned over. Reads and writes loop over short transfers and EINTR. Other helpers make
 * private folders, take an inter-process flock lock, and replace a file whole by writing a
 * temporary file, syncing it and renaming it. On failure they leave errno set, saving and
 * restoring it around any close or unlink done in between.
 */
#include "adapters/linux/files/PosixFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brimla {
namespace {

bool readAll(int fd, std::string& text)
{
    char buffer[8192];
    for (;;) {
        // A read may return fewer bytes than asked, so the loop continues until read returns 0 at
        // end of file, retrying when a signal interrupts it.
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        // write may take only part of the text; the rest is sent again from where it stopped.
        ssize_t count = write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder)
{
    // An empty folder means the current one, as for a bare file name. The fsync makes a rename in
    // the folder last past a crash, and a failure there is ignored.
    const FileDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isValid())
        fsync(fd.get());
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        close(m_fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Self-assignment is skipped; otherwise the descriptor would be closed and then kept.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileDescriptor openForReading(const std::filesystem::path& file)
{
    return FileDescriptor(open(file.c_str(), O_RDONLY | O_CLOEXEC));
}

bool readWhole(const FileDescriptor& file, std::string& text, struct stat& status)
{
    return fstat(file.get(), &status) == 0 && readAll(file.get(), text);
}

bool makePrivateFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return true;
    struct stat status = {};
    if (stat(folder.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    // Parents are made first, recursively, and the recursion stops at the root or at a relative
    // path's first part; for example "a/b/c" makes a, then a/b, then a/b/c, each with mode 0700.
    if (folder.has_relative_path() && folder.parent_path() != folder &&
        !makePrivateFolders(folder.parent_path()))
        return false;
    // EEXIST counts as success, covering a folder made by another process in the meantime.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

Status claimPrivateFolder(const std::filesystem::path& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error{folder.string() + ": " + std::strerror(errno)};
    // Looked at through a descriptor, so that what is checked is what is changed.
    FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid())
        return Error{folder.string() + " is not a folder of this user: " + std::strerror(errno)};
    struct stat status = {};
    if (fstat(fd.get(), &status) != 0)
        return Error{folder.string() + ": " + std::strerror(errno)};
    if (status.st_uid != getuid())
        return Error{folder.string() + " belongs to another user"};
    if ((status.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0)
        return Error{folder.string() + ": " + std::strerror(errno)};
    return Status::success();
}

FileDescriptor lockExclusively(const std::filesystem::path& lockFile)
{
    FileDescriptor fd(open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.isValid())
        return fd;
    // flock blocks until the lock is free. On failure the descriptor is closed with errno saved,
    // so the caller sees flock's error.
    while (flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            fd = FileDescriptor();
            errno = error;
            return fd;
        }
    }
    return fd;
}

ReplacedFile replaceWhole(const std::filesystem::path& file, std::string_view text)
{
    std::string temporary = file.string() + ".XXXXXX";
    ReplacedFile replaced;
    // mkostemp replaces the six X's with a unique name in the same folder, so the rename stays
    // within one filesystem.
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.isValid())
        return replaced;
    // Renaming keeps the modification time, so the status taken before it still describes the
    // file after it.
    if (!writeAll(fd.get(), text) || fsync(fd.get()) != 0 || fstat(fd.get(), &replaced.status) != 0 ||
        rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        fd = FileDescriptor();
        errno = error;
        return replaced;
    }
    syncFolder(file.parent_path());
    replaced.file = std::move(fd);
    return replaced;
}

} // namespace brimla
