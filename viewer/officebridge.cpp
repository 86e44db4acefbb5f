#include "viewer/officebridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kestiexp {

namespace {

// Export filters and, for the spreadsheet, the import filter: without it an
// HTML page would open in the word processor.
struct Filters {
    const char *import;
    const char *exportFilter;
};

Filters filtersFor(OfficeBridge::Kind kind)
{
    if (kind == OfficeBridge::Kind::Workbook)
        return {"HTML (StarCalc)", "xls:MS Excel 97"};
    return {nullptr, "doc:MS Word 97"};
}

// Moves `from` to `to`, replacing `to`; rename falls back to a copy across
// file systems.
bool replaceWith(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
}

} // namespace

LibreOfficeBridge::LibreOfficeBridge(QString program, std::chrono::milliseconds timeout)
    : program_(std::move(program)), timeout_(timeout)
{
}

LibreOfficeBridge::~LibreOfficeBridge() = default;

QString LibreOfficeBridge::program() const
{
    if (program_.contains(QLatin1Char('/')))
        return QFileInfo(program_).isExecutable() ? program_ : QString();
    return QStandardPaths::findExecutable(program_);
}

QString LibreOfficeBridge::profileUrl()
{
    if (!profile_ || !profile_->isValid())
        profile_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kesti-office-profile-XXXXXX"));
    if (!profile_->isValid())
        return {};
    return QUrl::fromLocalFile(profile_->path()).toString(QUrl::FullyEncoded);
}

bool LibreOfficeBridge::convert(Kind kind, const QString &source, const QString &target)
{
    const QString exe = program();
    const QFileInfo src(source);
    if (exe.isEmpty() || !src.isFile() || target.isEmpty())
        return false;
    const QString profile = profileUrl();
    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/kesti-office-out-XXXXXX"));
    if (profile.isEmpty() || !out.isValid())
        return false;

    const Filters filters = filtersFor(kind);
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("-env:UserInstallation=") + profile};
    if (filters.import)
        args << QStringLiteral("--infilter=") + QString::fromLatin1(filters.import);
    // An absolute path never starts with "-", so soffice cannot take it for an option.
    args << QStringLiteral("--convert-to") << QString::fromLatin1(filters.exportFilter)
         << QStringLiteral("--outdir") << out.path() << src.absoluteFilePath();

    QProcess process;
    process.setProgram(exe);
    process.setArguments(args);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // soffice hands the work to a child of its own; a group of its own lets
    // a hang be ended with everything it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(10000))
        return false;
    if (!process.waitForFinished(int(timeout_.count()))) {
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        // A killed instance leaves its lock in the profile; start afresh.
        profile_.reset();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;

    // soffice names its output after the source; the folder is private, so
    // whatever file is in it is the conversion.
    const QFileInfoList made = QDir(out.path()).entryInfoList(QDir::Files);
    if (made.size() != 1 || made.first().size() == 0)
        return false;
    return replaceWith(made.first().absoluteFilePath(), target);
}

bool LibreOfficeBridge::show(Kind, const QString &file)
{
    const QString exe = program();
    if (exe.isEmpty())
        return false;
    // The user's own profile: the file joins a LibreOffice already open.
    return QProcess::startDetached(exe, {QFileInfo(file).absoluteFilePath()});
}

} // namespace kestiexp
