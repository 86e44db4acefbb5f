/*
 * Finds what ships with the program by the location of the running executable, and brings a user's
 * working folder to a usable state. Path lookups start from programFolder(): resourcePath() and
 * programLibrarySymbol() each try the build layout first, then the installed one.
 * prepareWorkFolder() builds on these in a fixed order: folders, page picture, demo data read into
 * memory, database, and the settings file last. That file marks a finished preparation, so a start
 * that failed earlier is taken up again by the next one.
 */
#include "data/resources.h"

#include "data/connection.h"
#include "data/error.h"
#include "data/periodfile.h"
#include "data/settings.h"
#include "shared/systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace kesti {

QString programFolder()
{
    // Known before any application object exists, and whatever the
    // command line called the program.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    // The path is empty when the link cannot be resolved; applicationDirPath() needs an
    // application object, so without one the current folder has to do.
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString resourcePath(const QString &relative)
{
    const QDir here(programFolder());
    const QString beside = here.filePath(relative);
    if (QFileInfo::exists(beside))
        return beside;
    // Returned without a check, so callers test for existence themselves. For a program in
    // /usr/bin, "demo" gives /usr/share/kesti/demo once cleanPath() has folded the "..".
    return QDir::cleanPath(here.filePath(QStringLiteral("../share/kesti/") + relative));
}

void *programLibrarySymbol(const char *library, const char *symbol, QString &why)
{
    void *handle = nullptr;
    const QString name = QString::fromLatin1(library);
    for (const QString &place : {programFolder() + QLatin1Char('/') + name,
                                 programFolder() + QStringLiteral("/../lib/kesti/") + name}) {
        // A copy that exists but does not load leaves the handle null, so the next place is still
        // tried.
        if (!handle && QFileInfo::exists(place))
            handle = ::dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle)
        handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void *found = handle ? ::dlsym(handle, symbol) : nullptr;
    if (!found) {
        // dlerror() tells of the latest failure: the load by bare name when no handle was had,
        // otherwise the symbol lookup. `why` is left as it was on success.
        const char *reason = ::dlerror();
        why = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("нет функции %1").arg(QLatin1String(symbol));
    }
    return found;
}

QString defaultWorkFolder()
{
    const QString home = qEnvironmentVariable("KESTI_HOME");
    // A variable set to nothing counts as unset; a relative value is resolved against the current
    // folder.
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QDir::home().filePath(QStringLiteral("kesti"));
}

namespace {

// Why a folder cannot be made: each part of the path made in turn, the
// system's code of the first that fails.
int folderFailure(const QString &path)
{
    const QString full = QDir::cleanPath(QDir(path).absolutePath());
    QString prefix;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(prefix);
        struct stat st {};
        if (::stat(name.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            // Something other than a folder is in the way. For /a/b, a file at /a gives ENOTDIR
            // (prefix of 2 characters against 4), a file at /a/b itself gives EEXIST.
            return prefix.size() < full.size() ? ENOTDIR : EEXIST;
        }
        if (::mkdir(name.constData(), 0777) != 0)
            return errno;
    }
    return 0;
}

void makeFolder(const QString &path)
{
    if (QDir().mkpath(path))
        return;
    const int code = folderFailure(path);
    throw Error("Не удалось создать папку " + path.toStdString() + (code ? ": " + shared::reasonOf(code) : std::string()));
}

} // namespace

void preparePageFolder(const QString &folder)
{
    const QDir dir(QDir(folder).absolutePath());
    makeFolder(dir.filePath(QStringLiteral("Temp/Images")));
    // The liquidity page shows this picture from beside it.
    const QString picture = dir.filePath(QStringLiteral("Temp/Images/2-4.gif"));
    const QString shipped = resourcePath(QStringLiteral("Images/2-4.gif"));
    // A picture already there is kept, and a missing shipped one is no error; only a failed copy
    // throws.
    if (!QFileInfo::exists(picture) && QFileInfo::exists(shipped) && !QFile::copy(shipped, picture))
        throw Error("Не удалось скопировать " + shipped.toStdString() + " в " + picture.toStdString());
}

PreparedFolder prepareWorkFolder(const QString &folder, const std::vector<DemoReader> &others)
{
    PreparedFolder w;
    w.folder = QDir(folder).absolutePath();
    const QDir dir(w.folder);
    makeFolder(w.folder);
    preparePageFolder(w.folder);
    makeFolder(dir.filePath(QStringLiteral("Reports")));

    const QString settingsFile = dir.filePath(QStringLiteral("kesti.dat"));
    w.database = dir.filePath(QStringLiteral("kesti.fdb"));
    // With settings present the database is neither looked for nor created, and `newDatabase`
    // stays false.
    if (QFileInfo::exists(settingsFile))
        return w;
    if (!QFileInfo::exists(w.database)) {
        // Read first: a damaged demo file leaves no half-filled database.
        std::vector<std::pair<QString, PeriodData>> demo;
        const QDir demoDir(resourcePath(QStringLiteral("demo")));
        for (const QString &name : demoDir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile f(demoDir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                throw Error("Не удалось открыть файл " + f.fileName().toStdString());
            try {
                demo.emplace_back(name, parsePeriodFile(f.readAll()));
            } catch (const Error &e) {
                throw Error(f.fileName().toStdString() + ": " + e.what());
            }
        }
        for (const DemoReader &reader : others) {
            for (const QString &name : demoDir.entryList({reader.pattern}, QDir::Files, QDir::Name)) {
                const QString path = demoDir.filePath(name);
                try {
                    demo.emplace_back(name, reader.read(path));
                } catch (const std::exception &e) {
                    // Readers may throw other exceptions than Error; each becomes an Error naming
                    // the file.
                    throw Error(path.toStdString() + ": " + e.what());
                }
            }
        }
        const ConnectParams params{w.database, QString(), QString()};
        // Stays outside the try below: it refuses a file that already exists, and the cleanup
        // there would delete that file.
        createDatabase(params);
        w.newDatabase = true;
        try {
            for (const auto &[name, data] : demo)
                w.demoPeriods << insertPeriod(params, data);
        } catch (...) {
            // A partly filled database left here would pass for an existing one at the next start,
            // and the remaining demo periods would never be added.
            QFile::remove(w.database);
            throw;
        }
    }
    // Also reached when kesti.fdb was there without settings: the database is then kept as it is
    // and only named.
    ConnectionSettings s;
    s.mode = QStringLiteral("L");
    s.path = w.database;
    s.user = installDefaults().user;
    writeSettingsFile(settingsFile, s);
    return w;
}

} // namespace kesti
