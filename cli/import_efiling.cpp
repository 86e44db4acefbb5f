// kesti-cli import-efiling DB FILE|FOLDER… [--dry-run]: statements in the tax
// service's e-filing format, each file (or file in a zip archive) a period
// of its own; kesti-cli import-girbo the same for records of the state
// resource saved as JSON.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/codec.h"
#include "import/archive.h"
#include "import/importer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace kesti::cli {

namespace {

// Expands the arguments into a list of files, has planFile read each one, and then either prints
// the plan or writes it as a new period through one connection shared by all files. Standard
// output carries the results, flushed line by line; warnings and full reasons of a real import go
// to standard error. An exception from one file is caught inside the loop, so the files after it
// are still handled, and the exit status becomes 1 at the end.
void out(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void err(const QString &line)
{
    const QByteArray bytes = (QStringLiteral("kesti-cli: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// What one command reads: files named *.xml or *.json, and whether zip
// archives are opened.
struct Kind {
    const char *command;
    QString suffix;
    bool archives;
    bool girbo;
};

// What a folder holds, in name order: its files to read at any depth (and
// those inside its zip archives), and every other entry with the reason it
// is passed over, so that nothing in it goes unmentioned.
struct Entry {
    Entry(QString p, QString s = {}, QString r = {}, std::shared_ptr<const import::ZipArchive> z = {},
          const import::ArchiveEntry *e = nullptr)
        : path(std::move(p)), skipped(std::move(s)), refusal(std::move(r)), archive(std::move(z)), item(e)
    {
    }
    QString path;
    QString skipped;   // empty for a file to read
    QString refusal;   // known before reading: an archive that does not open, an entry not to read
    std::shared_ptr<const import::ZipArchive> archive;
    const import::ArchiveEntry *item = nullptr;
};

const Kind *kind = nullptr;

bool xmlName(const QString &name) { return name.endsWith(kind->suffix, Qt::CaseInsensitive); }
bool zipName(const QString &name) { return kind->archives && name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive); }

// Every file of an archive an entry of its own, named "archive.zip/inner.xml".
void expandArchive(const QString &path, std::vector<Entry> &entries)
{
    try {
        auto zip = std::make_shared<const import::ZipArchive>(path, kind->suffix);
        bool any = false;
        for (const import::ArchiveEntry &e : zip->entries()) {
            entries.push_back({zip->shown(e), e.skipped, QString(), zip, &e});
            any = any || e.skipped.isEmpty();
        }
        if (!any)
            entries.push_back({path, QString(), QStringLiteral("в архиве нет файлов *%1").arg(kind->suffix)});
    } catch (const import::Refusal &r) {
        entries.push_back({path, QString(), QString::fromUtf8(r.what())});
    }
}

// Why an entry that is not a file of statements is passed over.
QString skipReason(const QString &path, const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("это папка, а не файл; файлы в ней просмотрены");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("это именованный канал (FIFO), а не файл");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("это сокет, а не файл");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("это устройство, а не файл");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("это не обычный файл");
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return QStringLiteral("архив ZIP не распаковывается: распакуйте его и укажите файлы *%1").arg(kind->suffix);
    return QStringLiteral("не файл *%1").arg(kind->suffix);
}

void walk(const QString &folder, std::vector<Entry> &entries)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(path);
        struct stat own {};
        if (::lstat(native.constData(), &own) != 0) {
            entries.push_back({path, QStringLiteral("не удалось прочитать: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))});
            continue;
        }
        struct stat st = own;
        if (S_ISLNK(own.st_mode)) {
            // A link is read as what it points to; a link to a folder is not
            // followed, so that a link back up the tree is no endless walk.
            if (::stat(native.constData(), &st) != 0) {
                // One named *.xml is refused by the reader, with this reason.
                entries.push_back({path, xmlName(name) ? QString()
                                         : errno == ELOOP ? QStringLiteral("ссылка ведет по кругу")
                                                          : QStringLiteral("ссылка ведет на то, чего нет")});
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                entries.push_back({path, QStringLiteral("ссылка на папку, папки по ссылкам не просматриваются")});
                continue;
            }
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder is walked; one named like a file of statements is
            // named too, since it looks like one.
            if (xmlName(name))
                entries.push_back({path, skipReason(path, st)});
            walk(path, entries);
            continue;
        }
        // Anything else named *.xml is read, and refused by the reader when
        // it is no regular file, as it is when named by itself.
        if (!xmlName(name) && zipName(name) && S_ISREG(st.st_mode)) {
            expandArchive(path, entries);
            continue;
        }
        entries.push_back({path, xmlName(name) ? QString() : skipReason(path, st)});
    }
}

std::vector<Entry> expand(const QString &path)
{
    std::vector<Entry> entries;
    if (QFileInfo(path).isDir())
        walk(QDir::cleanPath(path), entries);
    else if (kind->archives && import::isZipArchive(path))
        expandArchive(path, entries);
    else
        entries.push_back({path, QString()});
    return entries;
}

int run(const Kind &what, const Args &args)
{
    kind = &what;
    bool dryRun = false;
    import::GirboGiven given;
    QStringList inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--dry-run") {
            dryRun = true;
        } else if (what.girbo && a == "--year" && i + 1 < args.size()) {
            bool ok = false;
            given.year = QString::fromLocal8Bit(args[++i].c_str()).toInt(&ok);
            if (!ok || given.year <= 0)
                return usage(command(what.command));
        } else if (what.girbo && a == "--firm" && i + 1 < args.size()) {
            given.firm = QString::fromLocal8Bit(args[++i].c_str());
        } else if (a.rfind("--", 0) == 0) {
            return usage(command(what.command));
        } else {
            inputs << QString::fromLocal8Bit(a.c_str());
        }
    }
    if (inputs.size() < 2)
        return usage(command(what.command));
    const std::string database = inputs.takeFirst().toStdString();

    std::vector<Entry> entries;
    bool refused = false;
    for (const QString &in : inputs) {
        std::vector<Entry> found = expand(in);
        if (std::none_of(found.begin(), found.end(), [](const Entry &e) { return e.skipped.isEmpty(); })) {
            out(listed(in) + QStringLiteral("\tотказ: в папке нет файлов *%1").arg(what.suffix));
            err(listed(in) + QStringLiteral(": в папке нет файлов *%1").arg(what.suffix));
            refused = true;
        }
        entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    const auto files = std::count_if(entries.begin(), entries.end(), [](const Entry &e) { return e.skipped.isEmpty(); });

    std::unique_ptr<OpenPeriod> db;
    std::unique_ptr<PeriodWriter> writer;   // the inserts prepared once for every file
    if (!dryRun && files > 0) {
        db = std::make_unique<OpenPeriod>(database);
        db->requireWrite(database, "добавить периоды");
        writer = std::make_unique<PeriodWriter>(db->attachment());
    }
    int lastId = 0, imported = 0;
    for (const Entry &entry : entries) {
        // One line a file: a line break in its name is written as \n.
        const QString name = listed(entry.path);
        if (!entry.skipped.isEmpty()) {
            out(name + QStringLiteral("\tпропущен: ") + entry.skipped);
            continue;
        }
        try {
            if (!entry.refusal.isEmpty())
                throw import::Refusal(1, entry.refusal);
            const import::ImportPlan plan = entry.archive ? import::planEfiling(entry.archive->read(*entry.item), entry.path)
                                            : what.girbo  ? import::planGirboFile(entry.path, given)
                                                          : import::planFile(entry.path);
            if (dryRun) {
                out(QStringLiteral("== ") + name);
                for (const QString &line : import::planValues(plan))
                    out(line);
                for (const QString &w : plan.warnings)
                    out(QStringLiteral("предупреждение: ") + w);
                continue;
            }
            for (const QString &w : plan.warnings)
                err(name + QStringLiteral(": предупреждение: ") + w);
            if (import::periodExists(*writer, plan))
                err(name + QStringLiteral(": предупреждение: такой период этой организации уже есть; добавлен еще один"));
            lastId = import::writePlan(*writer, plan);
            ++imported;
            out(name + QLatin1Char('\t') + QString::number(lastId));
        } catch (const std::exception &e) {
            QString message = QString::fromStdString(describeFailure(e));
            if (const auto *r = dynamic_cast<const import::Refusal *>(&e); r && r->rule() == import::kGirboYearRule)
                message += QStringLiteral(" Год задается ключом --year ГГГГ.");
            out(name + QStringLiteral("\tотказ: ") + listed(message.section(QLatin1Char('\n'), 0, 0)));
            err(name + QStringLiteral(": ") + message);
            refused = true;
        }
    }
    writer.reset();
    if (db)
        db->close();
    if (!dryRun && files == 1 && imported == 1)
        out(QString::number(lastId));
    return refused ? 1 : 0;
}

} // namespace

int importEfiling(const Args &args)
{
    static const Kind efiling{"import-efiling", QStringLiteral(".xml"), true, false};
    return run(efiling, args);
}

int importGirbo(const Args &args)
{
    static const Kind girbo{"import-girbo", QStringLiteral(".json"), false, true};
    return run(girbo, args);
}

} // namespace kesti::cli
