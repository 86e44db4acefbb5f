#include "data/engine.h"

#include "shared/childprocess.h"

#include <ibase.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <langinfo.h>
#include <dlfcn.h>
#include <mutex>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesti::engine {

using Firebird::IStatus;
using Firebird::IXpbBuilder;

namespace {

// How long the engine's end waits for its attachments and services.
constexpr unsigned kShutdownWaitMs = 10000;

// The embedded engine keeps its lock files in a folder named by
// FIREBIRD_LOCK, by default the machine-wide /tmp/firebird that a running
// server shares. A process killed while it holds one of the engine's
// shared locks (the user mapping's, seen) leaves it held for good, and
// every later attach through that folder hangs. So every process gets a
// lock folder of its own, inside a per-user folder, whatever it inherited;
// the folders of processes that are gone are removed at the next start,
// the process's own one at the engine's end.
// With a lock table of its own no process may share a database file with
// another: under Super the engine opens the file exclusively; under the
// other server modes holdAlone() makes it so.
bool ownFolder(const std::string &folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid == ::getuid())
        return (st.st_mode & S_IWOTH) == 0;
    // Run as root, the engine hands its lock folder to the server's user.
    const struct passwd *fb = ::getpwnam("firebird");
    return ::getuid() == 0 && fb && st.st_uid == fb->pw_uid && (st.st_mode & S_IWOTH) == 0;
}

// Never destroyed: read by the handler at exit.
std::string &ownLockFolder()
{
    static auto *folder = new std::string;
    return *folder;
}

void prepareLockFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    const bool runtimeOk = runtime && *runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)
                           && st.st_uid == ::getuid();
    std::string folder = runtimeOk ? std::string(runtime) + "/kesti-firebird"
                                   : "/tmp/kesti-firebird-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    if (!ownFolder(folder)) {
        // Someone else's folder under that name: a fresh one of our own.
        std::string pattern = "/tmp/kesti-firebird-" + std::to_string(::getuid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            folder = pattern;
    }
    kesti::shared::removeLeftoversOfEndedProcesses(folder, "");
    std::string mine = folder + "/" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(mine.data())) {
        folder = mine;
        // Gone again at the engine's end (shutdown()); a killed process's
        // is removed by the next start above.
        ownLockFolder() = mine;
    }
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

} // namespace

namespace {
void shutdown();
} // namespace

// --- Start ------------------------------------------------------------------

void useUtf8FileNames()
{
    // The client turns every file name into the C library's character set
    // and keeps that choice from its first call: made before the locale is
    // set (a process starts in "C"), or under a locale that is not UTF-8,
    // every name with other than Latin letters is refused ("Cannot
    // transliterate"). Names here are UTF-8, as Qt takes them, and Qt
    // itself falls back to C.UTF-8 the same way.
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = [] {
        useUtf8FileNames();
        prepareLockFolder();
        Firebird::IMaster *started = Firebird::fb_get_master_interface();
        // For a process that ends without finish(): its lock folder at
        // least (the engine's plugins end the engine from exit handlers of
        // their own, which run before this one).
        std::atexit(shutdown);
        return started;
    }();
    return m;
}

std::string serverMode()
{
    Firebird::IFirebirdConf *conf = master()->getConfigManager()->getFirebirdConf();
    const char *value = conf->asString(conf->getKey("ServerMode"));
    std::string mode = value ? value : "";
    conf->release();
    return mode.empty() ? "Super" : mode;
}

bool opensExclusively()
{
    static const bool exclusive = [] {
        const QString mode = QString::fromStdString(serverMode());
        return mode.compare(QLatin1String("Super"), Qt::CaseInsensitive) == 0
               || mode.compare(QLatin1String("ThreadedDedicated"), Qt::CaseInsensitive) == 0;
    }();
    return exclusive;
}

void startClient()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The dispatcher sets its handlers on SIGINT and SIGTERM before it
        // asks any provider. Those signals wait, blocked, while it runs, and
        // the handlers the process had go back before they are let through:
        // a signal at any moment meets the process's own handling.
        sigset_t ending, before;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &ending, &before);
        struct sigaction onInt {}, onTerm {};
        ::sigaction(SIGINT, nullptr, &onInt);
        ::sigaction(SIGTERM, nullptr, &onTerm);

        Firebird::IProvider *prov = master()->getDispatcher();
        IStatus *s = master()->getStatus();
        Firebird::CheckStatusWrapper w(s);
        // Only the embedded engine is asked: with the default providers the
        // remote one would connect to a server on this machine and wait
        // for its answer, at every start.
        Firebird::IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&w, IXpbBuilder::DPB, nullptr, 0);
        if (dpb) {
            dpb->insertString(&w, isc_dpb_config, "Providers=Engine12");
            // No name: refused at once.
            if (Firebird::IAttachment *a = prov->attachDatabase(&w, "", dpb->getBufferLength(&w), dpb->getBuffer(&w)))
                a->detach(&w);
            dpb->dispose();
        }
        s->dispose();
        prov->release();

        ::sigaction(SIGINT, &onInt, nullptr);
        ::sigaction(SIGTERM, &onTerm, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    });
}

// --- Files ------------------------------------------------------------------

bool sameFile(const QString &a, const QString &b)
{
    struct stat x {}, y {};
    return ::stat(QFile::encodeName(QFileInfo(a).absoluteFilePath()).constData(), &x) == 0
           && ::stat(QFile::encodeName(QFileInfo(b).absoluteFilePath()).constData(), &y) == 0
           && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {

// The same file as `file`, open on descriptor `fd`.
bool openOn(int fd, const struct stat &file)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

// The file the engine opened for an attachment, as it named it.
std::string attachedFile(Firebird::IAttachment *a)
{
    const unsigned char items[] = {isc_info_db_id, isc_info_end};
    unsigned char buf[1100] = {};
    Firebird::IStatus *s = master()->getStatus();
    Firebird::CheckStatusWrapper w(s);
    a->getInfo(&w, sizeof items, items, sizeof buf, buf);
    const bool ok = !(w.getState() & IStatus::STATE_ERRORS);
    s->dispose();
    // db_id: length (2 bytes), count of names, then each as length + bytes.
    if (!ok || buf[0] != isc_info_db_id || buf[3] < 1)
        return {};
    return std::string(reinterpret_cast<const char *>(buf + 5), buf[4]);
}

} // namespace

bool nobodyElseHolds(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;   // the engine reports what is wrong with it
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free || errno != EWOULDBLOCK;
}

// Under Classic and SuperClassic the engine opens a database file shared
// (a shared flock on its descriptor) and leaves the rest to its lock table.
// Ours is private, so a process with another table beside us would read
// stale pages and write over our commits. The lock on the engine's own
// descriptor of the file is turned exclusive, as the engine makes it under
// Super: any later opener, in any mode, is refused, and one that holds the
// file already makes the change fail. The lock goes with the descriptor
// when the engine closes the file.
bool holdAlone(Firebird::IAttachment *a, const std::string &name)
{
    struct stat file {};
    const std::string path = attachedFile(a);
    if ((path.empty() || ::stat(path.c_str(), &file) != 0) && ::stat(name.c_str(), &file) != 0)
        return false;
    bool held = false;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string fdName = entry.path().filename().string();
        char *end = nullptr;
        const long fd = std::strtol(fdName.c_str(), &end, 10);
        if (*end || !openOn(int(fd), file))
            continue;
        if (::flock(int(fd), LOCK_EX | LOCK_NB) != 0)
            return false;
        held = true;
    }
    return held;
}

// --- Calls that may outlive their caller -------------------------------------

namespace {
std::atomic<int> g_pending{0};
} // namespace

PendingCall::PendingCall() { ++g_pending; }

PendingCall::~PendingCall() { end(); }

void PendingCall::end()
{
    if (held_)
        --g_pending;
    held_ = false;
}

bool callsPending() { return g_pending.load() > 0; }

// --- End --------------------------------------------------------------------

// The engine's threads must be gone before the process ends: a service's
// thread still ending when the client library is unloaded crashed the
// process (kesti-cli's backup, seen). fb_shutdown shuts every attachment
// and service and joins the engine's threads, those of services included;
// the lock folder can go only after it, while the engine holds no lock file
// there any more. It must come before the exit handlers: the engine's
// plugins, loaded at the first attach, end the engine from handlers of
// their own, which then crashed on what a failed restore had left (the
// engine's character sets already unloaded); so finish() does it, and the
// handler master() registers is a fallback for the lock folder. A thread still waiting in the client (PendingCall) would
// keep fb_shutdown waiting for a server that never answers: the process
// then leaves without it (leave()), and the next start removes its lock
// folder.
namespace {
void removeOwnLockFolder()
{
    if (!ownLockFolder().empty()) {
        std::error_code ec;
        std::filesystem::remove_all(ownLockFolder(), ec);
    }
}

void shutdown()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!callsPending())
            fb_shutdown(kShutdownWaitMs, fb_shutrsn_app_stopped);
        removeOwnLockFolder();
    });
}
} // namespace

int finish(int rc)
{
    if (callsPending())
        leave(rc);
    shutdown();
    return rc;
}

namespace {
// Whether the shared library of that name is in the process already.
bool loaded(const char *soname)
{
    void *handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}
} // namespace

namespace {
std::atomic<bool> g_localUse{false};
} // namespace

void noteLocalUse() { g_localUse = true; }

int finishCommand(int rc)
{
    // Without a file of the embedded engine everything a command wrote is
    // on the server, committed or rolled back there when the connection
    // goes; the client's orderly end would only make every call 50 ms
    // longer (it sleeps that long for a thread of its own). The viewer's
    // library ends an office at the exit of the process, so with it the
    // end is orderly.
    if (!callsPending() && !g_localUse && !loaded("libKestiExp.so")) {
        removeOwnLockFolder();
        leave(rc);
    }
    return finish(rc);
}

void leave(int rc)
{
    std::fflush(nullptr);
    ::_exit(rc);
}

} // namespace kesti::engine
