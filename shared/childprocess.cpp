/*
 * Starts other programs without leaking descriptors to them, and clears temporary entries left by
 * processes that have ended. A detached start forks twice: the middle process exits at once and is
 * collected here, while the grandchild resets its inherited state and execs. Its preparation ends
 * in the same steps as that of an ordinary child, the close-on-exec marking coming last. A failed
 * fork or exec reports its errno through a pipe that a successful exec closes silently.
 */
#include "shared/childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kesti::shared {

namespace {

#ifndef CLOSE_RANGE_CLOEXEC
// Defined here for headers that lack the flag; a kernel that does not know it refuses the call and
// the slower ways take over.
constexpr unsigned kCloseRangeCloexec = 1U << 2;
#else
constexpr unsigned kCloseRangeCloexec = CLOSE_RANGE_CLOEXEC;
#endif

void markCloseOnExec(int fd) noexcept
{
    const int flags = ::fcntl(fd, F_GETFD);
    // Negative flags mean that the number is not open, which is usual when the last fallback tries
    // number after number.
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// The descriptors listed in /proc/self/fd, read with the bare system call
// (opendir allocates). False when the list cannot be read.
bool markListed() noexcept
{
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(dir);
            // Zero is the end of the list. After an error some descriptors may be marked already;
            // marking them again changes nothing.
            return n == 0;
        }
        for (long at = 0; at < n;) {
            // Follows the kernel's linux_dirent64 record: the name runs on past its one declared
            // byte to a NUL, and reclen leads to the next record.
            struct Entry {
                unsigned long long ino;
                long long off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto *entry = reinterpret_cast<const Entry *>(buffer + at);
            int fd = 0;
            // "." and ".." fail the digit test; "17" gives 1, then 1 * 10 + 7 = 17.
            bool number = entry->name[0] != '\0';
            for (const char *c = entry->name; *c && number; ++c) {
                number = *c >= '0' && *c <= '9';
                fd = fd * 10 + (*c - '0');
            }
            if (number && fd >= 3 && fd != dir)
                markCloseOnExec(fd);
            at += entry->reclen;
        }
    }
}

} // namespace

void markInheritedCloseOnExec() noexcept
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, kCloseRangeCloexec) == 0)
        return;
#endif
    if (markListed())
        return;
    struct rlimit limit {};
    // A soft limit of 1024 tries 3 to 1023; an unlimited or unreadable one stops at 4096, a huge
    // one at 65536.
    rlim_t top = 4096;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        top = limit.rlim_cur < 65536 ? limit.rlim_cur : 65536;
    for (int fd = 3; rlim_t(fd) < top; ++fd)
        markCloseOnExec(fd);
}

void prepareChild() noexcept
{
    // An ignored signal stays ignored across exec, so the default has to be restored here.
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &deflt, nullptr);
    markInheritedCloseOnExec();
}

void prepareDetachedChild() noexcept
{
    // Opened without close-on-exec because it may itself land on 0, 1 or 2 and must then survive
    // exec; on a higher number prepareChild() marks it below.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &deflt, nullptr);
    prepareChild();
}

int startDetached(const std::string &program, const std::vector<std::string> &args)
{
    // argv points into these strings, so the vector must not change once the pointers are taken.
    // Both are built before the fork because allocating after it is not async-signal-safe.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        return code;
    }
    if (child == 0) {
        // Between fork and exec only async-signal-safe calls.
        ::setsid();
        // The second fork leaves the grandchild without a parent of ours to collect it, and it is
        // no session leader, so it cannot gain a controlling terminal by opening one.
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int code = errno;
                (void)!::write(report[1], &code, sizeof code);
            }
            ::_exit(0);
        }
        prepareDetachedChild();
        ::execv(argv[0], argv.data());
        const int code = errno;
        (void)!::write(report[1], &code, sizeof code);
        ::_exit(127);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got;
    // End of file comes only when every write end is closed, hence the close above; the
    // grandchild's own goes at exec or exit.
    while ((got = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A whole int is an errno from the fork or exec; an empty pipe means that exec took place.
    return got == ssize_t(sizeof code) ? code : 0;
}

void removeLeftoversOfEndedProcesses(const std::string &folder, const std::string &prefix)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char *digits = name.c_str() + prefix.size();
        char *end = nullptr;
        errno = 0;
        const long pid = std::strtol(digits, &end, 10);
        // With the prefix "tmp-", "tmp-1234-x" gives 1234 and stops at the "-"; "tmp-x" has no
        // digits and is left alone.
        if (end == digits || *end != '-' || errno != 0 || pid <= 0 || pid == ::getpid())
            continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        // Anyone but root clears only entries of their own.
        if (::getuid() != 0 && st.st_uid != ::getuid())
            continue;
        // Signal 0 only asks whether the process exists. EPERM means it runs under another user,
        // so ESRCH alone proves it gone.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace kesti::shared
