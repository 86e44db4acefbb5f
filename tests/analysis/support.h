#pragma once
// A database file with one period, a private working folder with Temp/,
// and a look at the value cells of a written page.
#include "analysis/analysis.h"
#include "data/codec.h"
#include "tests/data/cli.h"
#include "tests/entry/db_support.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringList>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failures for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }
QT_END_NAMESPACE

namespace kesti::test {

// The period record fields a case sets; the others stay empty.
struct PeriodFields {
    QString firm = QStringLiteral("ООО Тест");
    QDate start = QDate(2004, 1, 1), end = QDate(2004, 12, 31);
    QString unit = QStringLiteral("тыс. руб.");
    int decimals = 0, rK = 2, rP = 2;
};

struct AnalysisDb {
    TempDatabase file;
    std::unique_ptr<TDB> db = std::make_unique<TDB>();
    int masId = 0;

    explicit AnalysisDb(const PeriodFields &p = {})
    {
        refuseLinesOutOfRange(*db);
        db->open(file.params());
        masId = appendPeriod(*db, {{"FIRM_NAME", p.firm}, {"START", p.start}, {"END", p.end}, {"ED_IZM", p.unit},
                                   {"DECIMAL", p.decimals}, {"R_K", p.rK}, {"R_P", p.rP}});
        EXPECT_TRUE(refreshOnPeriod(*db, masId));
    }
    void enter(const char *table, const Lines &lines) { test::enter(*db, table, lines); }
    // Commits what was entered so that another process sees it.
    void commit()
    {
        db->commit();
        EXPECT_TRUE(db->BASIS().locate(masId));
    }
    // Ends the connection (committing) so that kesti-cli may open the file.
    void close() { db->close(); }
    analysis::Arrays compute(const char *action)
    {
        analysis::Source src(*db);
        return analysis::findAnalysis(action)->compute(src);
    }
};

// A working folder with Temp/ that is current while the object lives.
struct WorkFolder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    WorkFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        QDir::setCurrent(dir.path());
    }
    ~WorkFolder() { QDir::setCurrent(previous); }
    QString page(const char *name) const { return dir.filePath(QStringLiteral("Temp/") + QLatin1String(name)); }
};

// The table rows of a page in page order, each as the texts (tags
// removed) of the cells `cellRe` takes; `text` makes a cell's text from
// that. Rows without such cells are kept only when `keepEmpty`.
template <class Text>
std::vector<QStringList> tableRows(const QString &path, const QRegularExpression &cellRe, Text text, bool keepEmpty)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = cp1251::decode(f.readAll().toStdString());
    static const QRegularExpression rowRe(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    std::vector<QStringList> rows;
    for (auto m = rowRe.globalMatch(html); m.hasNext();) {
        const QString row = m.next().captured(1);
        QStringList cells;
        for (auto c = cellRe.globalMatch(row); c.hasNext();)
            cells << text(c.next().captured(1).remove(tagRe));
        if (keepEmpty || !cells.isEmpty())
            rows.push_back(cells);
    }
    return rows;
}

// The value cells (right-aligned) of a page, one list per table row that
// has any, in page order; texts as the page shows them.
inline std::vector<QStringList> valueRows(const QString &path)
{
    static const QRegularExpression cellRe(QStringLiteral("<td[^>]*align=\"right\"[^>]*>(.*?)</td>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    return tableRows(path, cellRe, [](const QString &cell) { return cell.trimmed(); }, false);
}

// Every row of a page with the texts of all its cells (tags removed,
// blanks collapsed), for pages whose rows are found by their caption.
inline std::vector<QStringList> pageRows(const QString &path)
{
    static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    return tableRows(path, cellRe, [](QString cell) {
        return cell.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).simplified();
    }, true);
}

// The cells after the caption of the first row whose caption starts so.
inline QStringList rowOf(const std::vector<QStringList> &rows, const QString &caption)
{
    for (const QStringList &r : rows)
        if (!r.isEmpty() && r.first().startsWith(caption))
            return r.mid(1);
    return {};
}

struct CliRun {
    int status = -1;
    QStringList out;   // lines of standard output
    QString err;
};

// kesti-cli as a process under Russian regional settings.
inline CliRun runCli(const QStringList &args, const QString &folder = QString(),
                     const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const ProcessRun run = runProcess(QStringLiteral(KESTI_CLI_PATH), args, folder, env);
    CliRun r;
    if (run.status == -1)
        return r;
    r.status = run.status;
    r.err = QString::fromUtf8(run.err);
    r.out = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// kesti-cli report into a fresh working folder with Temp/; the page path
// is out[0] on success.
struct ReportRun {
    QTemporaryDir dir;
    CliRun run;
    ReportRun(const AnalysisDb &db, const char *action, bool withTemp = true)
    {
        if (withTemp)
            QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        run = runCli({QStringLiteral("report"), db.file.path, QString::number(db.masId),
                      QString::fromLatin1(action), QStringLiteral("--workdir"), dir.path()});
    }
    QString page(const char *name) const { return dir.filePath(QStringLiteral("Temp/") + QLatin1String(name)); }
};

} // namespace kesti::test
