/*
 * Builds a file under a temporary name in the target's folder and renames it into place. A
 * ReplacingFile goes through open(), any number of write() calls and commit(); whatever is not
 * committed is closed and unlinked by drop(), which the destructor also calls. moveOver() and
 * moveNew() share one routine that does the final part for a file already finished elsewhere.
 * Errors are returned as int codes, with 0 for success, and errno is saved before any cleanup that
 * could change it.
 */
#include "shared/replacefile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesti::shared {

namespace {

std::string folderOf(const std::string &path)
{
    // "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The rename is done; a folder that cannot be flushed changes nothing then.
void syncFolder(const std::string &path)
{
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// 0 for a name that is free, a regular file or a link (the link itself is
// replaced); the refusal's code for anything else under the name.
int refusedTarget(const std::string &target)
{
    struct stat st {};
    // lstat looks at a link itself, not at what it points to. A failed lstat counts as a free
    // name; a path that is really unusable shows up in the open or rename that follows.
    if (::lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return 0;
    if (S_ISDIR(st.st_mode))
        return TargetIsFolder;
    if (S_ISFIFO(st.st_mode))
        return TargetIsFifo;
    if (S_ISSOCK(st.st_mode))
        return TargetIsSocket;
    return TargetIsDevice;
}

bool syncFails(int fd)
{
    // EINVAL and EROFS are what fsync gives for a file that does not support flushing, so they do
    // not count as failures. On true, errno still holds the reason.
    return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS;
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    drop();
}

// Can be called in any state: -1 and an empty name mean that there is nothing to close or unlink.
void ReplacingFile::drop()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

int ReplacingFile::open(const std::string &target, unsigned mode)
{
    drop();
    if (const int refused = refusedTarget(target))
        return refused;
    target_ = target;
    const size_t slash = target.rfind('/');
    // The folder keeps its slash, so for "/d/a.txt", process 1234 and first use the name is
    // "/d/.a.txt.1234.0.0.new". It must lie in the target's folder because rename cannot cross
    // file systems.
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0;; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%d.new", static_cast<long>(::getpid()),
                      serial.fetch_add(1, std::memory_order_relaxed), attempt);
        std::string temp = folder + "." + name + suffix;
        // O_EXCL makes the open fail on any existing name, a link included, so no other file is
        // ever written into.
        fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode));
        if (fd_ >= 0) {
            temp_ = std::move(temp);
            return 0;
        }
        // Only a taken name is worth another try, with a new serial and attempt number; after 101
        // tries EEXIST is returned.
        if (errno != EEXIST || attempt >= 100)
            return errno;
    }
}

int ReplacingFile::write(std::string_view bytes)
{
    if (fd_ < 0)
        return EBADF;
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing becomes EIO, otherwise the loop could spin forever.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

int ReplacingFile::commit(Folder folder)
{
    if (fd_ < 0)
        return EBADF;
    // A full disk may only show here (delayed allocation, network file systems).
    if (syncFails(fd_)) {
        const int code = errno;
        drop();
        return code;
    }
    const int fd = fd_;
    // Cleared before the close so that drop() cannot close the number a second time, when it may
    // already belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        const int code = errno;
        drop();
        return code;
    }
    // Checked again because the name may have been taken since open(), and rename would silently
    // replace a FIFO, socket or device.
    if (const int refused = refusedTarget(target_)) {
        drop();
        return refused;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int code = errno;
        drop();
        return code;
    }
    // The temporary name is gone after the rename; forgetting it keeps drop() from unlinking it.
    temp_.clear();
    if (folder == Folder::Synced)
        syncFolder(target_);
    return 0;
}

int replaceFile(const std::string &target, std::string_view bytes)
{
    ReplacingFile file;
    // On an early return the destructor removes the unfinished file.
    if (const int code = file.open(target))
        return code;
    if (const int code = file.write(bytes))
        return code;
    return file.commit();
}

namespace {

int move(const std::string &from, const std::string &target, bool replace)
{
    // The code is passed by value, so errno is read before unlink can change it.
    auto failed = [&](int code) {
        ::unlink(from.c_str());
        return code;
    };
    // A read-only descriptor is enough: fsync flushes the file's data whoever wrote it.
    const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    const bool unsynced = syncFails(fd);
    const int code = errno;
    ::close(fd);
    if (unsynced)
        return failed(code);
    if (const int refused = refusedTarget(target))
        return failed(refused);
    if (replace) {
        if (::rename(from.c_str(), target.c_str()) != 0)
            return failed(errno);
    } else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without the flag: a hard link is never made over a name either.
        if (errno != EINVAL && errno != ENOSYS)
            return failed(errno);
        if (::link(from.c_str(), target.c_str()) != 0)
            return failed(errno);
        ::unlink(from.c_str());
    }
    syncFolder(target);
    return 0;
}

} // namespace

int moveOver(const std::string &from, const std::string &target)
{
    return move(from, target, true);
}

int moveNew(const std::string &from, const std::string &target)
{
    return move(from, target, false);
}

} // namespace kesti::shared
