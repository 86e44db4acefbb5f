#include "data/backup.h"

#include "data/catalogue.h"
#include "data/fb.h"
#include "shared/replacefile.h"

#include <ibase.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kesti {

namespace {

using Firebird::FbException;
using Firebird::IXpbBuilder;

// Where the service runs and what it is told: the service manager's name,
// the database as the engine there sees it, the login.
struct Target {
    bool remote = false;
    std::string manager;
    std::string database;
    std::string user;
    std::string password;
};

std::string utf8(const QString &s) { return s.toUtf8().toStdString(); }

Target targetOf(const ConnectParams &p)
{
    if (p.database.trimmed().isEmpty())
        throw Error("Не указан файл базы данных", Failure::MissingFile);
    Target t;
    t.remote = fb::isRemote(p.database);
    QString user = p.user, password = p.password;
    if (t.remote) {
        const qsizetype colon = p.database.indexOf(QLatin1Char(':'));
        t.manager = utf8(p.database.left(colon)) + ":service_mgr";
        t.database = utf8(p.database.mid(colon + 1));
        // As an attach does without a user: Firebird's own variables.
        if (user.isEmpty())
            user = qEnvironmentVariable("ISC_USER");
        if (password.isEmpty())
            password = qEnvironmentVariable("ISC_PASSWORD");
    } else {
        t.manager = "service_mgr";
        t.database = utf8(QFileInfo(p.database).absoluteFilePath());
        // The embedded engine checks no password; the backup service wants
        // an administrator's name.
        if (user.isEmpty())
            user = QStringLiteral("SYSDBA");
    }
    t.user = utf8(user);
    t.password = utf8(password);
    return t;
}

class Builder {
public:
    explicit Builder(unsigned kind)
        : b_(fb::master()->getUtilInterface()->getXpbBuilder(fb::status(), kind, nullptr, 0)) {}
    ~Builder() { b_->dispose(); }
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;
    IXpbBuilder *operator->() { return b_; }
    const unsigned char *buffer() { return b_->getBuffer(fb::status()); }
    unsigned length() { return b_->getBufferLength(fb::status()); }

private:
    IXpbBuilder *b_;
};

// One service attachment; detaching it while the work runs stops the work.
class Service {
public:
    explicit Service(const Target &t)
    {
        auto *st = fb::status();
        Builder spb(IXpbBuilder::SPB_ATTACH);
        spb->insertTag(st, isc_spb_utf8_filename);
        if (!t.user.empty())
            spb->insertString(st, isc_spb_user_name, t.user.c_str());
        if (!t.password.empty())
            spb->insertString(st, isc_spb_password, t.password.c_str());
        // The name decides the provider, as for an attach.
        spb->insertString(st, isc_spb_config, t.remote ? "Providers=Remote" : "Providers=Engine12");
        Firebird::IProvider *prov = fb::master()->getDispatcher();
        try {
            svc_ = prov->attachServiceManager(st, t.manager.c_str(), spb.length(), spb.buffer());
        } catch (const FbException &e) {
            prov->release();
            fb::raise(e);
        }
        prov->release();
    }
    ~Service() { detach(); }
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void start(Builder &spb)
    {
        try {
            svc_->start(fb::status(), spb.length(), spb.buffer());
        } catch (const FbException &e) {
            fb::raise(e);
        }
    }

    // The lines the service has written within a second; false once it has
    // ended. Throws the service's failure.
    bool read(std::vector<QString> &lines)
    {
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buf[16384];
        try {
            svc_->query(fb::status(), sizeof send, send, sizeof items, items, sizeof buf, buf);
        } catch (const FbException &e) {
            fb::raise(e);
        }
        bool waiting = false, ended = false;
        const unsigned char *p = buf, *end = buf + sizeof buf;
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_line) {
                if (end - p < 2)
                    break;
                const unsigned len = unsigned(p[0]) | unsigned(p[1]) << 8;
                p += 2;
                if (len > unsigned(end - p))
                    break;
                if (len == 0)
                    ended = true;
                else
                    lines.push_back(QString::fromUtf8(reinterpret_cast<const char *>(p), len).trimmed());
                p += len;
            } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                waiting = true;
            } else {
                break;   // isc_info_truncated: the rest comes with the next call
            }
        }
        return !(ended && !waiting);
    }

    // Waits until the service says it has finished, so that its thread is
    // not still ending when the program does (the engine crashed then).
    void awaitFinish()
    {
        for (int i = 0; i < 500; ++i) {
            const unsigned char items[] = {isc_info_svc_running};
            unsigned char buf[16] = {};
            try {
                svc_->query(fb::status(), 0, nullptr, sizeof items, items, sizeof buf, buf);
            } catch (const FbException &) {
                return;
            }
            // A flag: its first byte whether it is one byte or four.
            if (buf[0] != isc_info_svc_running || buf[1] == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void detach()
    {
        if (!svc_)
            return;
        Firebird::IStatus *s = fb::master()->getStatus();
        Firebird::CheckStatusWrapper w(s);
        svc_->detach(&w);
        if (w.getState() & Firebird::IStatus::STATE_ERRORS)
            svc_->release();
        s->dispose();
        svc_ = nullptr;
    }

private:
    Firebird::IService *svc_ = nullptr;
};

// Runs the started service to its end, passing its lines on. `marker`
// begins the line of each table's data: the part done is counted by them.
void follow(Service &svc, const char *marker, const ServiceProgress &progress)
{
    const double total = double(tables().size());
    int seen = 0;
    std::vector<QString> lines;
    for (;;) {
        lines.clear();
        const bool running = svc.read(lines);
        for (const QString &l : lines) {
            if (l.contains(QLatin1String(marker)))
                ++seen;
            if (progress.line)
                progress.line(l, std::min(0.99, seen / total));
        }
        if (!running) {
            svc.awaitFinish();
            break;
        }
        if (progress.cancelled && progress.cancelled()) {
            svc.detach();   // the service stops and removes what it wrote
            throw Cancelled();
        }
    }
    if (progress.line)
        progress.line(QString(), 1.0);
}

// The threads of this process. The embedded engine's service thread still
// runs for a moment after the service has reported its end and been
// detached; a process that ends then has the engine unloaded under it and
// crashes (seen with kesti-cli and at Firebird's own shutdown). So the
// work returns only once the threads it started have gone, or after two
// seconds.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class ThreadsSettle {
public:
    ThreadsSettle() : before_(threadCount()) {}
    ~ThreadsSettle()
    {
        for (int i = 0; i < 200 && threadCount() > before_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    int before_;
};

// A name beside `path` that nothing has: the work is written there and
// renamed when complete.
QString partName(const QString &path)
{
    static std::atomic<int> counter{0};
    for (;;) {
        const QString name = path + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(++counter);
        if (!QFileInfo::exists(name))
            return name;
    }
}

void removeFile(const QString &path) { ::unlink(QFile::encodeName(path).constData()); }

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

[[noreturn]] void renameFailed(const QString &to, int err)
{
    throw Error("Не удалось записать файл " + utf8(to) + ": " + shared::reasonOf(err));
}

} // namespace

void backupDatabase(const ConnectParams &database, const QString &file, const ServiceProgress &progress)
{
    const Target t = targetOf(database);
    if (file.trimmed().isEmpty())
        throw Error("Не указан файл резервной копии");
    const QString target = t.remote ? file : QFileInfo(file).absoluteFilePath();
    const QString part = t.remote ? target : partName(target);
    try {
        ThreadsSettle settle;
        Service svc(t);
        Builder spb(IXpbBuilder::SPB_START);
        auto *st = fb::status();
        spb->insertTag(st, isc_action_svc_backup);
        spb->insertString(st, isc_spb_dbname, t.database.c_str());
        spb->insertString(st, isc_spb_bkp_file, utf8(part).c_str());
        spb->insertTag(st, isc_spb_verbose);
        svc.start(spb);
        follow(svc, "writing data for table", progress);
    } catch (...) {
        if (!t.remote)
            removeFile(part);
        throw;
    }
    if (t.remote)
        return;
    if (const int err = shared::moveOver(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString()))
        renameFailed(target, err);
}

void restoreDatabase(const QString &file, const ConnectParams &database, const ServiceProgress &progress)
{
    const Target t = targetOf(database);
    if (file.trimmed().isEmpty())
        throw Error("Не указан файл резервной копии");
    const QString target = t.remote ? database.database : QFileInfo(database.database).absoluteFilePath();
    const QString alreadyThere = QStringLiteral("База данных %1 уже существует; восстановление делается только в новый файл");
    if (!t.remote && exists(target))
        throw Error(utf8(alreadyThere.arg(target)));
    const QString part = t.remote ? QString::fromStdString(t.database) : partName(target);
    const QString source = t.remote ? file : QFileInfo(file).absoluteFilePath();
    bool created = false;   // a server made the database: a cancel drops it
    try {
        ThreadsSettle settle;
        Service svc(t);
        Builder spb(IXpbBuilder::SPB_START);
        auto *st = fb::status();
        spb->insertTag(st, isc_action_svc_restore);
        spb->insertString(st, isc_spb_bkp_file, utf8(source).c_str());
        spb->insertString(st, isc_spb_dbname, utf8(part).c_str());
        // Create only: the engine refuses a database that exists.
        spb->insertInt(st, isc_spb_options, isc_spb_res_create);
        spb->insertTag(st, isc_spb_verbose);
        svc.start(spb);
        ServiceProgress watch = progress;
        watch.line = [&](const QString &line, double done) {
            if (line.contains(QLatin1String("created database")))
                created = true;
            if (progress.line)
                progress.line(line, done);
        };
        follow(svc, "restoring data for table", watch);
    } catch (...) {
        if (!t.remote) {
            removeFile(part);
        } else if (created) {
            // What the server restored so far is no database to keep.
            try {
                fb::Attachment::attach(database).drop();
            } catch (const std::exception &) {
            }
        }
        throw;
    }
    if (t.remote)
        return;
    // Never over a file that appeared meanwhile.
    if (const int err = shared::moveNew(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString())) {
        if (err == EEXIST)
            throw Error(utf8(alreadyThere.arg(target)));
        renameFailed(target, err);
    }
}

QString backupFileName(const QDate &day)
{
    return QStringLiteral("kesti-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".fbk");
}

} // namespace kesti
