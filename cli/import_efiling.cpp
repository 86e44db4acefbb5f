// kesti-cli import-efiling DB FILE|FOLDER… [--dry-run]: statements in the tax
// service's e-filing format, each file a period of its own.
#include "cli/commands.h"
#include "cli/open.h"
#include "import/importer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kesti::cli {

namespace {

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

// A folder stands for its *.xml files, at any depth, in name order.
QStringList expand(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return {path};
    QStringList files;
    QDirIterator it(path, {QStringLiteral("*.xml"), QStringLiteral("*.XML"), QStringLiteral("*.Xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.removeDuplicates();
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int importEfiling(const Args &args)
{
    bool dryRun = false;
    QStringList inputs;
    for (const std::string &a : args) {
        if (a == "--dry-run")
            dryRun = true;
        else if (a.rfind("--", 0) == 0)
            return usage(command("import-efiling"));
        else
            inputs << QString::fromLocal8Bit(a.c_str());
    }
    if (inputs.size() < 2)
        return usage(command("import-efiling"));
    const std::string database = inputs.takeFirst().toStdString();

    QStringList files;
    bool refused = false;
    for (const QString &in : inputs) {
        const QStringList found = expand(in);
        if (found.isEmpty()) {
            out(in + QStringLiteral("\tотказ: в папке нет файлов *.xml"));
            err(in + QStringLiteral(": в папке нет файлов *.xml"));
            refused = true;
        }
        files += found;
    }

    std::unique_ptr<OpenPeriod> db;
    if (!dryRun && !files.isEmpty())
        db = std::make_unique<OpenPeriod>(database);
    int lastId = 0, imported = 0;
    for (const QString &file : files) {
        try {
            const import::ImportPlan plan = import::planFile(file);
            if (dryRun) {
                out(QStringLiteral("== ") + file);
                for (const QString &line : import::planValues(plan))
                    out(line);
                for (const QString &w : plan.warnings)
                    out(QStringLiteral("предупреждение: ") + w);
                continue;
            }
            for (const QString &w : plan.warnings)
                err(file + QStringLiteral(": предупреждение: ") + w);
            if (import::periodExists(db->attachment(), plan))
                err(file + QStringLiteral(": предупреждение: такой период этой организации уже есть; добавлен еще один"));
            lastId = import::writePlan(db->attachment(), plan);
            ++imported;
            out(file + QLatin1Char('\t') + QString::number(lastId));
        } catch (const std::exception &e) {
            const QString message = QString::fromStdString(describeFailure(e));
            out(file + QStringLiteral("\tотказ: ") + message.section(QLatin1Char('\n'), 0, 0));
            err(file + QStringLiteral(": ") + message);
            refused = true;
        }
    }
    if (db)
        db->close();
    if (!dryRun && files.size() == 1 && imported == 1)
        out(QString::number(lastId));
    return refused ? 1 : 0;
}

} // namespace kesti::cli
