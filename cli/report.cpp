// kesti-cli report DB MAS_ID ACTION [--workdir DIR] [--pdf FILE] [--json FILE]:
// one analysis run as the menu makes it, without the viewer. Prints the
// page's full path and the viewer title; --pdf also writes the page as a
// PDF (drawn by the viewer's web engine on the offscreen platform), --json
// the page's figures as the writers keep them beside the page.
#include "analysis/analysis.h"
#include "cli/commands.h"
#include "cli/open.h"

#include "data/codec.h"
#include "data/fb.h"
#include "data/resources.h"
#include "shared/replacefile.h"
#include "viewer/kestiexp.h"

#include <QFile>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace kesti::cli {

int report(const Args &args)
{
    const Command &self = command("report");
    Args positional;
    QString workdir, pdf, json;
    // "--name VALUE" or "--name=VALUE", each at most once; false on a misuse.
    const auto option = [&](size_t &i, const std::string &name, QString &value, bool &matched) {
        matched = true;
        if (args[i] == name) {
            if (i + 1 >= args.size() || !value.isNull())
                return false;
            value = QString::fromLocal8Bit(args[++i].c_str());
            return !value.isEmpty();
        }
        if (args[i].rfind(name + "=", 0) == 0 && value.isNull()) {
            value = QString::fromLocal8Bit(args[i].c_str() + name.size() + 1);
            return true;
        }
        matched = false;
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        bool matched = false;
        if (!option(i, "--workdir", workdir, matched))
            return usage(self);
        if (matched)
            continue;
        if (!option(i, "--pdf", pdf, matched) || (matched && pdf.isEmpty()))
            return usage(self);
        if (matched)
            continue;
        if (!option(i, "--json", json, matched) || (matched && json.isEmpty()))
            return usage(self);
        if (matched)
            continue;
        if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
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
    // So are the files asked for.
    if (!pdf.isNull())
        pdf = QFileInfo(pdf).absoluteFilePath();
    if (!json.isNull())
        json = QFileInfo(json).absoluteFilePath();
    if (!workdir.isNull() && !QDir::setCurrent(workdir))
        return fail("не удалось перейти в рабочую папку " + workdir.toStdString());
    try {
        preparePageFolder(QDir::currentPath());
    } catch (const std::exception &e) {
        return fail(e, "не удалось подготовить папку Temp рабочей папки " + QDir::currentPath().toStdString());
    }

    OpenPeriod db(database, masId);
    const analysis::Report r = analysis::run(*a, db.tdb());
    db.close();   // what the analysis posted is kept
    if (!json.isNull()) {
        QFile data(r.path + QStringLiteral(".json"));
        if (!data.open(QIODevice::ReadOnly))
            return fail("не удалось прочитать данные страницы " + data.fileName().toStdString() + ": "
                        + shared::reasonOfText(data.errorString().toStdString()));
        const QByteArray bytes = data.readAll();
        if (const int code = shared::replaceFile(QFile::encodeName(json).toStdString(),
                                                 std::string_view(bytes.constData(), size_t(bytes.size()))))
            return fail("не удалось записать файл " + json.toStdString() + ": " + shared::reasonOf(code));
    }
    if (!pdf.isNull()) {
        // The viewer library brings the web engine, which only a PDF needs:
        // loaded now, so that no other command waits for it at its start.
        QString why;
        const auto repPdf = reinterpret_cast<decltype(&RepPdf)>(programLibrarySymbol("libKestiExp.so", "RepPdf", why));
        if (!repPdf)
            return fail("не удалось загрузить библиотеку просмотра отчетов libKestiExp.so: " + why.toStdString());
        char *reason = repPdf(cp1251::encode(r.path).c_str(), cp1251::encode(pdf).c_str());
        if (reason) {
            const QString why = cp1251::decode(reason);
            std::free(reason);
            return fail("не удалось записать файл PDF " + pdf.toStdString() + ": " + why.toStdString());
        }
    }
    const QByteArray out = (r.path + QLatin1Char('\n') + r.title + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace kesti::cli
