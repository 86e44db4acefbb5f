#include "data/backup.h"

#include "data/catalogue.h"
#include "data/engine.h"
#include "data/fb.h"
#include "shared/replacefile.h"

#include <ibase.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <csignal>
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
        : b_(engine::master()->getUtilInterface()->getXpbBuilder(fb::status(), kind, nullptr, 0)) {}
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
        if (!t.remote)
            engine::noteLocalUse();
        Firebird::IProvider *prov = engine::master()->getDispatcher();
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

    // Starts a backup or a restore (`action`) between the database and the
    // backup file as the service names them; `options` when not 0; `verbose`
    // asks for the lines of the work.
    void start(unsigned char action, const std::string &database, const std::string &backupFile, bool verbose,
               int options = 0)
    {
        auto *st = fb::status();
        Builder spb(IXpbBuilder::SPB_START);
        spb->insertTag(st, action);
        spb->insertString(st, isc_spb_dbname, database.c_str());
        spb->insertString(st, isc_spb_bkp_file, backupFile.c_str());
        if (options)
            spb->insertInt(st, isc_spb_options, options);
        if (verbose)
            spb->insertTag(st, isc_spb_verbose);
        try {
            svc_->start(st, spb.length(), spb.buffer());
        } catch (const FbException &e) {
            fb::raise(e);
        }
    }

    // What the service asks of its standard input, and what it is given.
    struct Input {
        unsigned wanted = 0;   // bytes the service waits for
        QByteArray next;       // bytes for the next call; empty at the end
    };

    // The lines the service has written within a second; false once it has
    // ended. `input`, when the service reads its standard input from us,
    // gives it the bytes it asked for and learns how many it wants next.
    // Throws the service's failure.
    bool read(std::vector<QString> &lines, Input *input = nullptr)
    {
        std::vector<unsigned char> send = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        if (input && input->wanted > 0) {
            const auto n = unsigned(input->next.size());
            send.push_back(isc_info_svc_line);
            send.push_back(static_cast<unsigned char>(n & 0xff));
            send.push_back(static_cast<unsigned char>(n >> 8));
            send.insert(send.end(), input->next.begin(), input->next.end());
            input->wanted = 0;
        }
        std::vector<unsigned char> items = {isc_info_svc_line};
        if (input)
            items.push_back(isc_info_svc_stdin);
        unsigned char buf[16384];
        try {
            svc_->query(fb::status(), unsigned(send.size()), send.data(), unsigned(items.size()), items.data(),
                        sizeof buf, buf);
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
            } else if (tag == isc_info_svc_stdin) {
                if (end - p < 4)
                    break;
                const unsigned wanted = unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
                p += 4;
                if (input)
                    input->wanted = wanted;
                if (wanted > 0)
                    waiting = true;
            } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                waiting = true;
            } else {
                break;   // isc_info_truncated: the rest comes with the next call
            }
        }
        return !(ended && !waiting);
    }

    // Whether the service still works, asked without waiting for its
    // lines; `input` as for read().
    bool peek(Input *input = nullptr)
    {
        std::vector<unsigned char> send;
        if (input && input->wanted > 0) {
            const auto n = unsigned(input->next.size());
            send = {isc_info_svc_line, static_cast<unsigned char>(n & 0xff), static_cast<unsigned char>(n >> 8)};
            send.insert(send.end(), input->next.begin(), input->next.end());
            input->wanted = 0;
        }
        // The flag last: it may take one byte or four.
        std::vector<unsigned char> items;
        if (input)
            items.push_back(isc_info_svc_stdin);
        items.push_back(isc_info_svc_running);
        unsigned char buf[64] = {};
        try {
            svc_->query(fb::status(), unsigned(send.size()), send.empty() ? nullptr : send.data(),
                        unsigned(items.size()), items.data(), sizeof buf, buf);
        } catch (const FbException &e) {
            fb::raise(e);
        }
        bool running = false;
        for (const unsigned char *p = buf, *end = buf + sizeof buf; p + 3 <= end && *p != isc_info_end;) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_running) {
                running = *p != 0;
                break;
            } else if (tag == isc_info_svc_stdin && end - p >= 4) {
                const unsigned wanted = unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
                if (input)
                    input->wanted = wanted;
                p += 4;
            } else {
                break;
            }
        }
        return running || (input && input->wanted > 0);
    }

    void detach()
    {
        if (!svc_)
            return;
        Firebird::IStatus *s = engine::master()->getStatus();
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

// What a verbose line of the service means to the user, in Russian; empty
// for the lines that say nothing to the user (the domains, privileges and
// system tables the engine keeps for itself) and for the unknown ones. The
// names of the temporary files never reach the user.
QString stageOf(const QString &serviceLine)
{
    struct Stage {
        QRegularExpression english;
        QString russian;   // %1: the name the line ends with
    };
    static const std::vector<Stage> stages = [] {
        const auto re = [](const char *pattern) {
            return QRegularExpression(QLatin1String("^") + QLatin1String(pattern) + QLatin1String("$"));
        };
        return std::vector<Stage>{
            {re("readied database .* for backup"), QStringLiteral("база данных готова к копированию")},
            {re("creating file .*"), QStringLiteral("создается файл копии")},
            {re("starting transaction"), QStringLiteral("начинается чтение базы данных")},
            {re("database .* has a page size of (\\d+) bytes\\.?"), QStringLiteral("размер страницы базы данных: %1 байт")},
            {re("writing data for table ([A-Z][A-Z0-9_$]*)"), QStringLiteral("записывается таблица %1")},
            {re("(\\d+) records? written"), QStringLiteral("записано строк: %1")},
            {re("writing table ([A-Z][A-Z0-9_$]*)"), QStringLiteral("записывается описание таблицы %1")},
            {re("writing index ([A-Z][A-Z0-9_$]*)"), QStringLiteral("записывается индекс %1")},
            {re("writing generator ([A-Z][A-Z0-9_$]*)( value.*)?"), QStringLiteral("записывается счетчик %1")},
            {re("writing .*"),
             QStringLiteral("записываются описания базы данных")},
            {re("closing file, committing, and finishing\\. (\\d+) bytes written"),
             QStringLiteral("копия завершается: записано байт: %1")},
            {re("opened file .*"), QStringLiteral("открыт файл копии")},
            {re("created database .*"), QStringLiteral("создана новая база данных")},
            {re("started transaction"), QStringLiteral("начинается восстановление")},
            {re("restoring table ([A-Z][A-Z0-9_$]*)"), QStringLiteral("восстанавливается описание таблицы %1")},
            {re("restoring data for table ([A-Z][A-Z0-9_$]*)"), QStringLiteral("восстанавливается таблица %1")},
            {re("(\\d+) records? restored"), QStringLiteral("восстановлено строк: %1")},
            {re("restoring index ([A-Z][A-Z0-9_$]*)"), QStringLiteral("восстанавливается индекс %1")},
            {re("activating and creating deferred index ([A-Z][A-Z0-9_$]*)"), QStringLiteral("создается индекс %1")},
            {re("creating indexes"), QStringLiteral("создаются индексы")},
            {re("restoring generator ([A-Z][A-Z0-9_$]*)( value.*)?"), QStringLiteral("восстанавливается счетчик %1")},
            {re("restoring trigger ([A-Z][A-Z0-9_$]*)"), QStringLiteral("восстанавливается триггер %1")},
            {re("committing metadata"), QStringLiteral("сохраняются описания базы данных")},
            {re("finishing, closing, and going home"), QStringLiteral("восстановление завершается")},
        };
    }();
    QString line = serviceLine.trimmed();
    if (line.startsWith(QLatin1String("gbak:")))
        line = line.mid(5).trimmed();
    for (const Stage &s : stages) {
        const QRegularExpressionMatch m = s.english.match(line);
        if (m.hasMatch())
            return m.lastCapturedIndex() >= 1 ? s.russian.arg(m.captured(1)) : s.russian;
    }
    return {};
}

// Runs the started service to its end, passing its stages on. `marker`
// begins the line of each table's data: the part done is counted by them.
// `input`, for a service that reads its standard input, is the file given
// to it; `atEnd` is set when the service asked for more than the file held.
// `heard`, for a service told to write its lines, hears each as the engine
// wrote it.
void follow(Service &svc, const char *marker, const ServiceProgress &progress, QFile *input = nullptr,
            bool *atEnd = nullptr, const std::function<void(const QString &)> &heard = {})
{
    const double total = double(tables().size());
    int seen = 0;
    std::vector<QString> lines;
    Service::Input feed;
    const bool verbose = progress.line || heard;
    for (;;) {
        lines.clear();
        if (input && feed.wanted > 0) {
            // One call carries at most a two-byte length of data.
            feed.next = input->read(std::min<qint64>(feed.wanted, 65000));
            if (feed.next.isEmpty() && atEnd)
                *atEnd = true;
        }
        bool running = true;
        if (verbose) {
            running = svc.read(lines, input ? &feed : nullptr);
        } else {
            // Without lines the service is only looked at now and then, for
            // up to a second: a query waiting for its lines slows its work.
            const auto since = std::chrono::steady_clock::now();
            for (int i = 0; running; ++i) {
                running = svc.peek(input ? &feed : nullptr);
                if (input && feed.wanted > 0)
                    break;   // the bytes it asked for go with the next call
                if (std::chrono::steady_clock::now() - since > std::chrono::seconds(1))
                    break;
                if (running)
                    std::this_thread::sleep_for(std::chrono::microseconds(i < 1000 ? 250 : 2000));
            }
            if (!running)
                running = svc.read(lines);   // its end, or its failure
        }
        if (progress.answered)
            progress.answered();
        for (const QString &l : lines) {
            if (l.contains(QLatin1String(marker)))
                ++seen;
            if (heard)
                heard(l);
            if (progress.line)
                progress.line(stageOf(l), std::min(0.99, seen / total));
        }
        if (!running)
            break;
        if (progress.cancelled && progress.cancelled()) {
            svc.detach();   // the service stops and removes what it wrote
            throw Cancelled();
        }
    }
    if (progress.line)
        progress.line(QString(), 1.0);
}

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

// The temporary files of backups and restores killed before their end:
// regular files of this user named as partName() names them, whose process
// is gone. Another process's file, running or not ours, is left alone.
void removeLeftoverParts(const QString &folder)
{
    static const QRegularExpression ours(QStringLiteral("^.+\\.part-(\\d+)-\\d+$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = ours.match(name);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const long pid = m.captured(1).toLong(&ok);
        if (!ok || pid <= 0 || pid == long(::getpid()))
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(path.constData());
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

// The service's failure with the temporary name replaced by the user's.
[[noreturn]] void rethrowNaming(const Error &e, const QString &part, const QString &target)
{
    if (part == target)
        throw;
    QString text = QString::fromUtf8(e.what());
    text.replace(part, target);
    throw Error(utf8(text), e.kind());
}

// A path on a server as its engine compares them: the separators and the
// case of a Windows server's paths aside.
QString serverPathKey(QString path)
{
    path = path.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() > 1 && path.at(1) == QLatin1Char(':'))
        path = path.toLower();
    return path;
}

// What a server restored so far is no database to keep.
void dropQuietly(const ConnectParams &database)
{
    try {
        fb::Attachment::attach(database).drop();
    } catch (const std::exception &) {
    }
}

} // namespace

void checkBackupTarget(const ConnectParams &database, const QString &file)
{
    const Target t = targetOf(database);
    const QString refusal = QStringLiteral("Резервная копия не записывается в файл самой базы данных (%1)");
    if (t.remote) {
        if (serverPathKey(file) == serverPathKey(QString::fromStdString(t.database)))
            throw Error(utf8(refusal.arg(file)));
        return;
    }
    if (engine::sameFile(QString::fromStdString(t.database), file))
        throw Error(utf8(refusal.arg(file)));
}

void backupDatabase(const ConnectParams &database, const QString &file, const ServiceProgress &progress,
                    ExistingFile existing)
{
    const Target t = targetOf(database);
    if (file.trimmed().isEmpty())
        throw Error("Не указан файл резервной копии");
    checkBackupTarget(database, file);
    const QString target = t.remote ? file : QFileInfo(file).absoluteFilePath();
    const QString alreadyThere =
        QStringLiteral("Файл %1 уже существует; резервная копия записывается только в новый файл");
    if (!t.remote) {
        if (existing == ExistingFile::Refuse && exists(target))
            throw Error(utf8(alreadyThere.arg(target)));
        removeLeftoverParts(QFileInfo(target).absolutePath());
    }
    const QString part = t.remote ? target : partName(target);
    try {
        Service svc(t);
        svc.start(isc_action_svc_backup, t.database, utf8(part), bool(progress.line));
        follow(svc, "writing data for table", progress);
    } catch (const Cancelled &) {
        if (!t.remote)
            removeFile(part);
        throw;
    } catch (const Error &e) {
        if (!t.remote)
            removeFile(part);
        rethrowNaming(e, part, target);
    } catch (...) {
        if (!t.remote)
            removeFile(part);
        throw;
    }
    if (t.remote)
        return;
    const std::string from = QFile::encodeName(part).toStdString(), to = QFile::encodeName(target).toStdString();
    const int err = existing == ExistingFile::Replace ? shared::moveOver(from, to) : shared::moveNew(from, to);
    if (err == EEXIST)
        throw Error(utf8(alreadyThere.arg(target)));
    if (err)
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
    const Error incomplete(utf8(QStringLiteral("Резервная копия %1 неполна: файл кончается раньше, чем копия "
                                               "(он обрезан или записан не до конца); база данных не создана")
                                    .arg(file)));
    // A local backup is read here and given to the service as its input:
    // a file cut short then fails the restore, where the engine reading
    // the file itself would ask the terminal for the next volume and, with
    // no answer, report success with an empty database.
    QFile input(source);
    if (!t.remote && !input.open(QIODevice::ReadOnly))
        throw Error(utf8(QStringLiteral("Не удалось открыть резервную копию %1: %2").arg(file, input.errorString())),
                    Failure::MissingFile);
    bool created = false;    // a server made the database: a failure drops it
    bool finished = false;   // the server's last line of a whole restore
    bool atEnd = false;      // the service wanted more than the file held
    try {
        Service svc(t);
        // Create only: the engine refuses a database that exists. On a
        // server only its lines tell a whole restore from one cut short.
        svc.start(isc_action_svc_restore, utf8(part), t.remote ? utf8(source) : std::string("stdin"),
                  progress.line || t.remote, isc_spb_res_create);
        const auto heard = [&](const QString &line) {
            if (line.contains(QLatin1String("created database")))
                created = true;
            if (line.contains(QLatin1String("finishing, closing, and going home")))
                finished = true;
        };
        if (t.remote)
            follow(svc, "restoring data for table", progress, nullptr, nullptr, heard);
        else
            follow(svc, "restoring data for table", progress, &input, &atEnd);
        if (t.remote && !finished)
            throw incomplete;
    } catch (const Cancelled &) {
        if (!t.remote)
            removeFile(part);
        else if (created)
            dropQuietly(database);
        throw;
    } catch (const Error &e) {
        if (!t.remote)
            removeFile(part);
        else if (created)
            dropQuietly(database);
        if (atEnd)
            throw incomplete;
        rethrowNaming(e, part, target);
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
