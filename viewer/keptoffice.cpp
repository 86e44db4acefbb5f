#include "viewer/keptoffice.h"
#include "viewer/officepictures.h"
#include "shared/childprocess.h"
#include "shared/decimalsep.h"
#include "shared/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestiexp {

namespace {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using Clock = std::chrono::steady_clock;
using rtl::OUString;

// LibreOffice asks to be started again after it has set up a new profile.
constexpr int kRestartCode = 81;

OUString ou(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), sal_Int32(text.size()));
}

OUString fileUrl(const QString &path)
{
    return ou(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

css::beans::PropertyValue property(const char *name, const css::uno::Any &value)
{
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The language in which the spreadsheet reads the page's numbers. The
// pages carry the decimal separator of the environment's LC_NUMERIC; the
// office would read them in its own language, and one whose separator is
// the point takes "1,400" for one thousand four hundred. Russian reads the
// comma, English (US) the point; the value is LibreOffice's language code.
const char *pageNumberLanguage()
{
    return kesti::shared::localeDecimalSeparator() == ',' ? "1049" : "1033";
}

// The spreadsheet keeps a page's pictures as links to their files; the
// copy takes them in. A picture that cannot be taken in stays a link.
void embedPictures(const Reference<css::lang::XComponent> &doc,
                   const Reference<css::uno::XComponentContext> &context)
{
    try {
        kestiexp::embedLinkedPictures(doc, context);
    } catch (const css::uno::RuntimeException &) {
        throw;   // the office itself went away
    } catch (...) {
    }
}

// The word processor keeps what of a page's head it does not take in (a
// meta tag naming the page's language) as comments, which the copy would
// show in its margin; the page itself shows none.
void removeMarkupComments(const Reference<css::lang::XComponent> &doc)
{
    Reference<css::text::XTextFieldsSupplier> supplier(doc, UNO_QUERY);
    if (!supplier.is())
        return;
    std::vector<Reference<css::text::XTextContent>> comments;
    const Reference<css::container::XEnumeration> fields = supplier->getTextFields()->createEnumeration();
    while (fields->hasMoreElements()) {
        Reference<css::lang::XServiceInfo> info(fields->nextElement(), UNO_QUERY);
        if (info.is() && info->supportsService(OUString::createFromAscii("com.sun.star.text.TextField.Annotation")))
            comments.emplace_back(info, UNO_QUERY);
    }
    for (const Reference<css::text::XTextContent> &comment : comments)
        if (comment.is())
            comment->getAnchor()->getText()->removeTextContent(comment);
}

// The office's private folders, and the pipe it listens on, carry the id
// of the program that started them; a program that was killed leaves them
// in the temporary folder, and the next one clears them.
QString profilePrefix() { return QStringLiteral("kesti-office-"); }

// The office makes its pipe's socket in /tmp (/var/tmp when /tmp is not
// writable), whatever TMPDIR says.
QStringList pipeSocketPaths(const QString &pipe)
{
    const QString name = QStringLiteral("OSL_PIPE_%1_%2").arg(::getuid()).arg(pipe);
    return {QStringLiteral("/tmp/") + name, QStringLiteral("/var/tmp/") + name};
}

[[maybe_unused]] const bool leftoversCleared = [] {
    kesti::shared::removeLeftoversOfEndedProcesses(QFile::encodeName(QDir::tempPath()).toStdString(),
                                                   profilePrefix().toStdString());
    for (const char *folder : {"/tmp", "/var/tmp"})
        kesti::shared::removeLeftoversOfEndedProcesses(
            folder, QStringLiteral("OSL_PIPE_%1_%2").arg(::getuid()).arg(profilePrefix()).toStdString());
    return true;
}();

// The UNO environment of this process, made once: its type libraries are
// those of the office it talks to.
Reference<css::uno::XComponentContext> localContext(const QString &programDir)
{
    static std::mutex mutex;
    // Kept to the end of the process: releasing it during exit would run
    // into the UNO libraries' own teardown.
    static auto *context = new Reference<css::uno::XComponentContext>();
    std::lock_guard<std::mutex> lock(mutex);
    if (!context->is()) {
        const QDir dir(programDir);
        rtl::Bootstrap::set("UNO_TYPES",
                            fileUrl(dir.filePath(QStringLiteral("types.rdb"))) + " "
                                + fileUrl(dir.filePath(QStringLiteral("types/offapi.rdb"))));
        rtl::Bootstrap::set("UNO_SERVICES", fileUrl(dir.filePath(QStringLiteral("services.rdb"))));
        *context = cppu::defaultBootstrap_InitialComponentContext();
    }
    return *context;
}

} // namespace

struct KeptOffice::State {
    QString program;      // what to run
    QString programDir;   // where the office's type libraries are
    std::chrono::milliseconds limit;
    std::chrono::milliseconds idle;

    std::mutex work;                  // one conversion (or ending) at a time
    // The office, leader of its own process group. Its id is set, read for
    // a kill, and given up when the office is collected only under
    // `pidMutex`: an id collected may belong to another process at once.
    std::mutex pidMutex;
    std::atomic<pid_t> pid{0};
    std::atomic<bool> cancelled{false};
    std::atomic<int> starts{0};       // offices started (a restart of one is not counted)
    int spawns = 0;                   // processes started; under `work`
    Reference<css::uno::XComponentContext> remote;   // the office's; under `work`
    Reference<css::frame::XDesktop2> desktop;        // under `work`
    std::unique_ptr<QTemporaryDir> home;        // profile; under `work`
    QString pipe;

    // The keeper thread lives as long as this object: it starts the office
    // (which dies with the thread that started it, so also with the
    // program, however it ends) and ends it after `idle` without work.
    std::mutex idleMutex;
    std::condition_variable idleWake;
    std::condition_variable spawnDone;
    Clock::time_point lastUse = Clock::now();
    bool busy = false;
    bool stopping = false;
    char *const *spawnArgv = nullptr;   // a start asked of the keeper
    char *const *spawnEnv = nullptr;
    pid_t spawned = 0;
    std::thread idleThread;

    pid_t spawnOnKeeper(const std::vector<char *> &argv, const std::vector<char *> &env)
    {
        std::unique_lock<std::mutex> lock(idleMutex);
        if (stopping)
            return -1;
        spawnArgv = argv.data();
        spawnEnv = env.data();
        spawned = 0;
        idleWake.notify_all();
        spawnDone.wait(lock, [this] { return spawnArgv == nullptr; });
        return spawned;
    }

    // On the keeper thread. Between fork and exec only async-signal-safe calls.
    static pid_t forkOffice(char *const *argv, char *const *env)
    {
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // Nothing of ours stays open in the office: the database engine's
        // files among them would keep the database busy while it runs.
        kesti::shared::prepareDetachedChild();
        ::execve(argv[0], argv, env);
        ::_exit(127);
    }

    // Kills the office; safe from any thread. Its children go first, so
    // that it still collects them, then its whole group. Under `pidMutex`
    // the office, dead or alive, is not yet collected, so the id is its own.
    void killOffice()
    {
        std::lock_guard<std::mutex> lock(pidMutex);
        const pid_t p = pid.load();
        if (p <= 0)
            return;
        const std::vector<pid_t> children = childrenOf(p);
        for (pid_t child : children)
            ::kill(child, SIGKILL);
        for (int i = 0; !children.empty() && i < 100; ++i) {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(p), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == p)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(-p, SIGKILL);
    }

    // Collects the office when it has ended (waiting for that with `block`);
    // true when none is left. `status` gets its exit status.
    bool collect(bool block, int *status = nullptr)
    {
        std::lock_guard<std::mutex> lock(pidMutex);
        const pid_t p = pid.load();
        if (p <= 0)
            return true;
        pid_t r;
        while ((r = ::waitpid(p, status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == 0)
            return false;
        pid = 0;
        // A killed office cannot remove its pipe's socket.
        for (const QString &socket : pipeSocketPaths(pipe))
            QFile::remove(socket);
        return true;
    }

    static std::vector<pid_t> childrenOf(pid_t parent)
    {
        std::vector<pid_t> children;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile list(tasks.filePath(task + QStringLiteral("/children")));
            if (!list.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &id : list.readAll().split(' '))
                if (const int child = id.trimmed().toInt(); child > 0)
                    children.push_back(child);
        }
        return children;
    }

    // Under `work`: ends the office (politely first when it answers) and
    // collects it, so that nothing of it is left running.
    void endOffice(bool politely)
    {
        const pid_t p = pid.load();
        if (politely && desktop.is() && p > 0) {
            std::atomic<bool> done{false};
            std::thread guard([&] {
                const auto until = Clock::now() + std::chrono::seconds(3);
                while (!done.load() && Clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!done.load())
                    killOffice();
            });
            try {
                desktop->terminate();
            } catch (...) {
                // the connection goes down with the office
            }
            // Give it a moment to leave by itself.
            for (int i = 0; i < 200 && !collect(false); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            done = true;
            guard.join();
        }
        desktop.clear();
        remote.clear();
        if (p > 0) {
            killOffice();
            collect(true);
        }
    }

    bool alive() { return !collect(false); }

    // Registered after the UNO runtime has made its own statics, the end
    // of the process ends the offices before they go: the bridge's threads
    // would otherwise meet a runtime half torn down when the office ends.
    static void endAtTheExitOfTheProcess();

    // At the end of the process, while the UNO runtime is still whole: a
    // polite end, or a kill when a conversion still runs.
    void endWhileUnoLives()
    {
        std::unique_lock<std::mutex> working(work, std::try_to_lock);
        if (!working.owns_lock()) {
            killOffice();
            working.lock();
        }
        endOffice(true);
    }

    // At the end of the process the UNO runtime may be gone already: the
    // office is killed and its proxies are let go without a word to them.
    void abandonAtExit()
    {
        killOffice();
        std::lock_guard<std::mutex> working(work);
        new (&desktop) Reference<css::frame::XDesktop2>();
        new (&remote) Reference<css::uno::XComponentContext>();
        endOffice(false);
        // Whoever still holds the bridge at the end never lets it go.
        home.reset();
    }

    // Under `work`: a fresh office process in a group of its own.
    bool spawn()
    {
        if (!home || !home->isValid())
            home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + profilePrefix()
                                                   + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
        if (!home->isValid())
            return false;
        // A killed office leaves its lock behind.
        QFile::remove(home->filePath(QStringLiteral(".lock")));
        pipe = profilePrefix() + QStringLiteral("%1-%2").arg(::getpid()).arg(++spawns);

        const QByteArray exe = QFile::encodeName(program);
        const QByteArray profile = "-env:UserInstallation="
            + QUrl::fromLocalFile(home->path()).toString(QUrl::FullyEncoded).toUtf8();
        const QByteArray accept = "--accept=pipe,name=" + pipe.toUtf8() + ";urp;StarOffice.ComponentContext";
        std::vector<QByteArray> args{exe, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                                     "--nolockcheck", profile, accept};
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The office's own temporary files go into its folder too, which
        // goes with it, also after the office was killed.
        const QString temp = home->filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        std::vector<QByteArray> vars;
        vars.push_back("TMPDIR=" + QFile::encodeName(temp));
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                vars.emplace_back(*e);
        std::vector<char *> env;
        for (QByteArray &v : vars)
            env.push_back(v.data());
        env.push_back(nullptr);

        const pid_t child = spawnOnKeeper(argv, env);
        if (child <= 0)
            return false;
        {
            std::lock_guard<std::mutex> lock(pidMutex);
            pid = child;
        }
        // A cancel that came while the office was being started.
        if (cancelled.load()) {
            endOffice(false);
            return false;
        }
        return true;
    }

    // Under `work`: the office running and answering, started when needed.
    bool ensureRunning(Clock::time_point deadline)
    {
        if (remote.is() && alive())
            return true;
        endOffice(false);
        ++starts;
        if (!spawn())
            return false;
        Reference<css::uno::XComponentContext> local;
        try {
            local = localContext(programDir);
        } catch (...) {
            endOffice(false);
            return false;
        }
        for (;;) {
            if (cancelled.load() || Clock::now() > deadline) {
                endOffice(false);
                return false;
            }
            int status = 0;
            if (collect(false, &status)) {
                // Set up its profile and asked to be started again.
                if (WIFEXITED(status) && WEXITSTATUS(status) == kRestartCode && spawn())
                    continue;
                return false;
            }
            try {
                Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
                // The pipe's name changes when the office was started again.
                const OUString url = "uno:pipe,name=" + ou(pipe) + ";urp;StarOffice.ComponentContext";
                remote.set(resolver->resolve(url), UNO_QUERY_THROW);
                desktop = css::frame::Desktop::create(remote);
                endAtTheExitOfTheProcess();
                return true;
            } catch (const css::connection::NoConnectException &) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } catch (...) {
                endOffice(false);
                return false;
            }
        }
    }

    // Kills the office when one step takes longer than the limit.
    class Watchdog {
    public:
        Watchdog(State &s, std::chrono::milliseconds limit)
            : thread_([this, &s, limit] {
                  std::unique_lock<std::mutex> lock(mutex_);
                  if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
                      fired_ = true;
                      s.killOffice();
                  }
              })
        {
        }
        ~Watchdog()
        {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        bool fired()
        {
            std::lock_guard<std::mutex> lock(mutex_);
            return fired_;
        }

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        bool done_ = false;
        bool fired_ = false;
        std::thread thread_;
    };

    void setBusy(bool value)
    {
        {
            std::lock_guard<std::mutex> lock(idleMutex);
            busy = value;
            lastUse = Clock::now();
        }
        idleWake.notify_all();
    }

    void idleLoop()
    {
        std::unique_lock<std::mutex> lock(idleMutex);
        while (!stopping) {
            if (spawnArgv) {
                spawned = forkOffice(spawnArgv, spawnEnv);
                spawnArgv = nullptr;
                spawnDone.notify_all();
                continue;
            }
            idleWake.wait_for(lock, idle, [this] { return stopping || spawnArgv != nullptr; });
            if (stopping || spawnArgv || busy || Clock::now() - lastUse < idle)
                continue;
            lock.unlock();
            {
                std::unique_lock<std::mutex> working(work, std::try_to_lock);
                if (working.owns_lock() && pid.load() > 0)
                    endOffice(true);
            }
            lock.lock();
        }
        // A start asked for while stopping is refused.
        spawnArgv = nullptr;
        spawned = -1;
        spawnDone.notify_all();
    }
};

namespace {

// The offices of this process; never destroyed, read at its exit.
struct Offices {
    std::mutex mutex;
    std::vector<KeptOffice::State *> all;
};
Offices &offices()
{
    static auto *list = new Offices;
    return *list;
}

} // namespace

void KeptOffice::State::endAtTheExitOfTheProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            std::lock_guard<std::mutex> lock(offices().mutex);
            for (State *s : offices().all)
                s->endWhileUnoLives();
        });
    });
}

KeptOffice::KeptOffice(QString program, std::chrono::milliseconds limit, std::chrono::milliseconds idle)
    : d_(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> lock(offices().mutex);
        offices().all.push_back(d_.get());
    }
    // The bridge writes to the office on threads of its own; one that has
    // just ended (killed, hung and killed) would end this process with
    // SIGPIPE. The write fails instead, as the office does for itself.
    struct sigaction pipeAction {};
    if (::sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
        pipeAction.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &pipeAction, nullptr);
    }
    // soffice is a launcher around soffice.bin. The office itself is run,
    // so that it is our own child and ends with the keeper thread.
    const QFileInfo launcher(program);
    const QFileInfo office(launcher.canonicalPath() + QStringLiteral("/soffice.bin"));
    d_->program = office.isExecutable() ? office.absoluteFilePath() : launcher.absoluteFilePath();
    const QString beside = launcher.canonicalPath();
    d_->programDir = QFileInfo::exists(beside + QStringLiteral("/types.rdb")) ? beside
                                                                                : QStringLiteral(KESTI_OFFICE_PROGRAM_DIR);
    d_->limit = limit;
    d_->idle = idle;
    State *s = d_.get();
    d_->idleThread = std::thread([s] { s->idleLoop(); });
}

KeptOffice::~KeptOffice()
{
    {
        std::lock_guard<std::mutex> lock(offices().mutex);
        auto &all = offices().all;
        all.erase(std::remove(all.begin(), all.end(), d_.get()), all.end());
    }
    {
        std::lock_guard<std::mutex> lock(d_->idleMutex);
        d_->stopping = true;
    }
    d_->idleWake.notify_all();
    d_->idleThread.join();
    d_->killOffice();   // a conversion still under way ends with it
    std::lock_guard<std::mutex> working(d_->work);
    d_->endOffice(false);
}

bool KeptOffice::convert(Format format, const QString &source, const QString &target)
{
    State &s = *d_;
    std::lock_guard<std::mutex> working(s.work);
    if (s.cancelled.load())
        return false;
    s.setBusy(true);
    struct Idle {
        State &s;
        ~Idle() { s.setBusy(false); }
    } idle{s};

    const bool sheet = format == Format::Workbook;
    const QFileInfo to(target);
    // The office would make a missing folder; the viewer makes none.
    if (!QFileInfo(to.absolutePath()).isDir())
        return false;
    static std::atomic<unsigned> serial{0};
    const QString part = to.absolutePath() + QStringLiteral("/.") + to.fileName()
        + QStringLiteral(".%1-%2.part").arg(::getpid()).arg(serial.fetch_add(1));

    // Once more with a new office when the one kept has gone away.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!s.ensureRunning(Clock::now() + s.limit))
            return false;
        bool officeLost = false;
        bool timedOut = false;
        {
            State::Watchdog watchdog(s, s.limit);
            Reference<css::lang::XComponent> doc;
            try {
                // The document is made and loaded without a window of its
                // own: an office without its user interface files cannot
                // show some of what a page brings in (its meta tags become
                // comments in the word processor).
                const css::beans::PropertyValue loadArgs[] = {
                    property("URL", css::uno::Any(fileUrl(source))),
                    property("FilterName", css::uno::Any(OUString::createFromAscii(sheet ? "HTML (StarCalc)" : "HTML (StarWriter)"))),
                    property("ReadOnly", css::uno::Any(true)),
                    property("FilterOptions", css::uno::Any(OUString::createFromAscii(sheet ? pageNumberLanguage() : ""))),
                };
                Reference<css::frame::XLoadable> loadable(
                    s.remote->getServiceManager()->createInstanceWithContext(
                        OUString::createFromAscii(sheet ? "com.sun.star.sheet.SpreadsheetDocument"
                                                        : "com.sun.star.text.TextDocument"),
                        s.remote),
                    UNO_QUERY_THROW);
                doc.set(loadable, UNO_QUERY_THROW);
                loadable->load(css::uno::Sequence<css::beans::PropertyValue>(loadArgs, sheet ? 4 : 3));
                if (sheet)
                    embedPictures(doc, s.remote);
                else
                    removeMarkupComments(doc);
                const css::beans::PropertyValue storeArgs[] = {
                    property("FilterName", css::uno::Any(OUString::createFromAscii(sheet ? "MS Excel 97" : "MS Word 97"))),
                    property("Overwrite", css::uno::Any(true)),
                };
                const css::uno::Sequence<css::beans::PropertyValue> store(storeArgs, 2);
                Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(fileUrl(part), store);
            } catch (const css::uno::RuntimeException &) {
                officeLost = true;
            } catch (...) {
                // the page or the target: the office itself is fine
            }
            if (doc.is() && !officeLost) {
                try {
                    Reference<css::util::XCloseable> closeable(doc, UNO_QUERY);
                    if (closeable.is())
                        closeable->close(true);
                    else
                        doc->dispose();
                } catch (const css::uno::RuntimeException &) {
                    officeLost = true;
                } catch (...) {
                }
            }
            timedOut = watchdog.fired();
        }
        if (!officeLost && !timedOut && QFileInfo(part).isFile()
            && kesti::shared::moveOver(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString()) == 0)
            return true;
        QFile::remove(part);
        if (!officeLost && !timedOut)
            return false;
        // A hung, killed or cancelled office is not used again.
        s.endOffice(false);
        if (timedOut || s.cancelled.load())
            return false;
    }
    return false;
}

void KeptOffice::cancel()
{
    d_->cancelled = true;
    d_->killOffice();
}

void KeptOffice::resume()
{
    d_->cancelled = false;
}

qint64 KeptOffice::processId() const
{
    return d_->pid.load();
}

int KeptOffice::starts() const
{
    return d_->starts.load();
}

void KeptOffice::endAtExit()
{
    d_->abandonAtExit();
}

void KeptOffice::end()
{
    std::lock_guard<std::mutex> working(d_->work);
    d_->endOffice(true);
}

} // namespace kestiexp
