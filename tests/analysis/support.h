#pragma once
// A database file with one period, a private working folder with Temp/,
// and a look at the value cells of a written page.
#include "analysis/analysis.h"
#include "data/codec.h"
#include "tests/entry/db_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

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
        installCalculatedLines(*db);
        db->open(file.params());
        TTable &b = db->BASIS();
        b.append();
        b.setValue("FIRM_NAME", p.firm);
        b.setValue("START", p.start);
        b.setValue("END", p.end);
        b.setValue("ED_IZM", p.unit);
        b.setValue("DECIMAL", p.decimals);
        b.setValue("R_K", p.rK);
        b.setValue("R_P", p.rP);
        b.post();
        masId = b.asInt("MAS_ID");
        db->refresh();
        EXPECT_TRUE(db->BASIS().locate(masId));
    }
    void enter(const char *table, const Lines &lines) { test::enter(*db, table, lines); }
    // Commits what was entered so that another process sees it.
    void commit()
    {
        db->commit();
        EXPECT_TRUE(db->BASIS().locate(masId));
    }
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

// The value cells (right-aligned) of a page, one list per table row that
// has any, in page order; texts as the page shows them.
inline std::vector<QStringList> valueRows(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = cp1251::decode(f.readAll().toStdString());
    static const QRegularExpression rowRe(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellRe(QStringLiteral("<td[^>]*align=\"right\"[^>]*>(.*?)</td>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    std::vector<QStringList> rows;
    for (auto m = rowRe.globalMatch(html); m.hasNext();) {
        const QString row = m.next().captured(1);
        QStringList cells;
        for (auto c = cellRe.globalMatch(row); c.hasNext();)
            cells << c.next().captured(1).remove(tagRe).trimmed();
        if (!cells.isEmpty())
            rows.push_back(cells);
    }
    return rows;
}

} // namespace kesti::test
