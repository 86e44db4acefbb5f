// kesti-cli report DB MAS_ID ACTION [--workdir DIR]: one analysis run as
// the menu makes it, without the viewer. Prints the page's full path and
// the viewer title.
#include "analysis/analysis.h"
#include "cli/commands.h"
#include "cli/open.h"

#include "data/fb.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace kesti::cli {

int report(const Args &args)
{
    const Command &self = command("report");
    Args positional;
    QString workdir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--workdir") {
            if (i + 1 >= args.size() || !workdir.isNull())
                return usage(self);
            workdir = QString::fromLocal8Bit(args[++i].c_str());
        } else if (args[i].rfind("--workdir=", 0) == 0 && workdir.isNull()) {
            workdir = QString::fromLocal8Bit(args[i].c_str() + 10);
        } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
            std::fprintf(stderr, "kesti-cli: неизвестный ключ %s\n", args[i].c_str());
            return usage(self);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3 || (!workdir.isNull() && workdir.isEmpty()))
        return usage(self);
    int masId = 0;
    if (!parseMasId(positional[1], masId))
        return usage(self);
    const analysis::Analysis *a = analysis::findAnalysis(positional[2]);
    if (!a) {
        std::fprintf(stderr, "kesti-cli: неизвестный анализ: %s\n", positional[2].c_str());
        return usage(self);
    }
    // A relative database path names a file of the folder the command was
    // started in, not of the working folder.
    std::string database = positional[0];
    const QString name = QString::fromLocal8Bit(database.c_str());
    if (!fb::isRemote(name))
        database = QFileInfo(name).absoluteFilePath().toLocal8Bit().toStdString();
    if (!workdir.isNull() && !QDir::setCurrent(workdir))
        return fail("не удалось перейти в рабочую папку " + workdir.toStdString());

    OpenPeriod db(database, masId);
    const analysis::Report r = analysis::run(*a, db.tdb());
    db.close();   // what the analysis posted is kept
    const QByteArray out = (r.path + QLatin1Char('\n') + r.title + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace kesti::cli
