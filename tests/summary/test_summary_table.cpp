// The table across firms on a real database: every row against the
// analyses run on its period through the table objects (so the one-pass
// read and the pages agree), which periods it takes, units, and kesti-cli
// summary as a process with its CSV, JSON and XLSX files.
#include "analysis/checks.h"
#include "analysis/dynamics.h"
#include "data/periodfile.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "summary/files.h"
#include "summary/summary.h"
#include "tests/data/cli.h"
#include "tests/entry/db_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

using namespace kesti;
using summary::FirmRow;

namespace {

// A file that cannot be opened fails the calling test but does not stop it; the caller then gets
// an empty array.
QByteArray demo(const char *name)
{
    QFile f(QStringLiteral(KESTI_DEMO_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A demo period with some texts replaced.
int add(const ConnectParams &params, const char *file, const std::vector<std::pair<QByteArray, QByteArray>> &changes = {})
{
    // The changes apply in order, each to the result of the one before, and only to the first
    // occurrence. The expectation fails when a text to replace is absent, so an edited demo file
    // cannot quietly turn a special case into plain demo data.
    QByteArray text = demo(file);
    for (const auto &[from, to] : changes) {
        EXPECT_TRUE(text.contains(from)) << from.constData();
        text.replace(text.indexOf(from), from.size(), to);
    }
    // The returned id is what the tests compare with a row's `masId`.
    return insertPeriod(params, parsePeriodFile(text));
}

const QByteArray kName = "ООО «Северный ветер»";
// The key is part of the text so that the replacement hits this field alone; each replacement
// therefore has to repeat the key.
const QByteArray kInn = "\"INN\": \"7725123450\"";

// Three firms and a firm in dollars:
//  - the demo firm (INN) in 2002, 2003, 2004, and once more in 2001 under
//    another name with the same INN;
//  - «АО Заря» without an INN: 2003 in roubles, 2004 in thousands with a
//    balance that does not balance;
//  - «АО Заря» in dollars in 2004, apart from the roubles.
struct Firms {
    // The database has to outlive its connections and the command-line runs that open it by path,
    // so a test keeps its Firms object to the end.
    test::TempDatabase file;
    std::map<std::string, int> id;

    Firms()
    {
        const ConnectParams p = file.params();
        id["a2002"] = add(p, "year-2002.json");
        id["a2003"] = add(p, "year-2003.json");
        id["a2004"] = add(p, "period.json");
        // The oldest period of the firm goes in after its newest, so the order of insertion
        // differs from the order of dates and the latest period has to be found by its end date.
        id["a2001"] = add(p, "year-2002.json",
                          {{kName, "ООО Старое имя"}, {"2002-01-01", "2001-01-01"}, {"2002-12-31", "2001-12-31"}});
        // Only the unit's text changes, not the figures: the same digits now stand for amounts a
        // thousand times smaller.
        id["b2003"] = add(p, "year-2003.json", {{kName, "АО Заря"}, {kInn, "\"INN\": \"\""}, {"тыс. руб.", "руб."}});
        // A112 goes up by 1 with no other line changed, which is what unbalances the period. The
        // extra blanks and small letters in the name must not make it a second firm.
        id["b2004"] = add(p, "period.json",
                          {{kName, "  ао заря "}, {kInn, "\"INN\": \"\""}, {"\"A112\": 150", "\"A112\": 151"}});
        id["c2004"] = add(p, "period.json", {{kName, "АО Заря"}, {kInn, "\"INN\": \"\""}, {"тыс. руб.", "$ тыс. долл."}});
    }
    // Each call opens and closes a connection of its own. The read needs only the attachment and
    // the transaction, so the table objects stay closed, and the returned table is used after the
    // connection has gone.
    summary::FirmTable table(const summary::Options &o = {})
    {
        TDB db;
        db.setOpenTables(false);
        db.open(file.params());
        summary::FirmTable t = summary::read(*db.attachment(), *db.transaction(), file.params(), o);
        db.close();
        return t;
    }
};

// The pointer leads into `rows`, so callers keep the table in a local variable. It is null when no
// row has this id, which they assert before using it.
const FirmRow *rowOf(const std::vector<FirmRow> &rows, int masId)
{
    for (const FirmRow &r : rows)
        if (r.masId == masId)
            return &r;
    return nullptr;
}

} // namespace

TEST(SummaryTable, EachRowHasTheFiguresTheAnalysesGiveItsPeriod)
{
    Firms f;
    const summary::FirmTable t = f.table();
    // These two are assertions because the lines below index the rows; going on with fewer would
    // read past the end.
    ASSERT_EQ(t.rows.size(), 2u);
    ASSERT_EQ(t.otherUnits.size(), 1u);
    // One row per firm: the INN joins the renamed period; the name without
    // one, blanks and case aside; another currency stays apart.
    EXPECT_EQ(t.rows[0].masId, f.id["b2004"]);
    // Roubles and thousands of roubles are one currency, so the 2003 period still counts as the
    // previous one of a 2004 period in another scale.
    EXPECT_EQ(t.rows[0].previousMasId, f.id["b2003"]);
    EXPECT_EQ(t.rows[1].masId, f.id["a2004"]);
    EXPECT_EQ(t.rows[1].previousMasId, f.id["a2003"]);
    EXPECT_EQ(t.rows[1].inn, "7725123450");
    EXPECT_EQ(t.otherUnits[0].masId, f.id["c2004"]);
    EXPECT_EQ(t.otherUnits[0].unit, "$ тыс. долл.");

    TDB db;
    refuseLinesOutOfRange(db);
    db.open(f.file.params());
    for (const std::vector<FirmRow> *rows : {&t.rows, &t.otherUnits})
        for (const FirmRow &r : *rows) {
            SCOPED_TRACE(r.masId);
            // The table objects work on the located period, so the source is built anew after each
            // locate, and runChecks below gets its period from the same position.
            ASSERT_TRUE(db.BASIS().locate(r.masId));
            analysis::Source src(db);
            const analysis::FirmPeriods firm = analysis::readFirmPeriods(src);
            const analysis::Dynamics d = analysis::computeDynamics(firm, src.period().rK, src.period().rP);
            // The dynamics have a column for each period of the firm; `firm.current` picks that of
            // the located one.
            const std::vector<analysis::Value> &page = d.columns[firm.current];
            // The comparison is exact, without a tolerance, since both ways should do the same
            // arithmetic. The number is compared even when `ok` is false, so figures that could
            // not be computed have to agree in both parts.
            const auto same = [](const analysis::Value &a, const analysis::Value &b) {
                EXPECT_EQ(a.ok, b.ok);
                EXPECT_EQ(double(a.v), double(b.v));
            };
            same(r.revenue, page[kestirep::kRevenue]);
            same(r.netProfit, page[kestirep::kNetProfit]);
            same(r.assets, page[kestirep::kBalanceTotal]);
            same(r.equity, page[kestirep::kEquity]);
            same(r.currentLiquidity, page[kestirep::kCurrentLiquidity]);
            same(r.autonomy, page[kestirep::kAutonomy]);
            EXPECT_EQ(r.ratingClass, int(analysis::computeT2_18(src)[3][7]));
            // Counts the indicators in each group: group g goes to slot g - 1, and values below 1
            // are left out. Groups 1, 1 and 3 would give {2, 0, 1}.
            std::array<int, 3> beaver{};
            const analysis::Arrays groups = analysis::computeT2_08(src);
            for (analysis::Ext g : groups[3])
                if (g >= 1)
                    ++beaver[size_t(g) - 1];
            EXPECT_EQ(r.beaver, beaver);
            // Only checks that end in Differs count as failed; a check in another state adds
            // nothing.
            int failed = 0;
            for (const analysis::CheckResult &c : analysis::runChecks(db))
                failed += c.state == analysis::CheckState::Differs;
            EXPECT_EQ(r.failedChecks, failed);
        }
    // The unbalanced balance fails its check; the demo's do not.
    EXPECT_GE(t.rows[0].failedChecks, 1);
    EXPECT_EQ(t.rows[1].failedChecks, 0);
    // The change against 2003: the dynamics of the demo firm's last two periods.
    ASSERT_TRUE(db.BASIS().locate(f.id["a2003"]));
    // Built after the locate above, so it reads 2003. Both years of this firm are in thousands, so
    // the plain difference is the expected change.
    analysis::Source before(db);
    const analysis::PeriodFigures prev = analysis::periodFigures(before);
    EXPECT_EQ(double(t.rows[1].revenueChange.v), double(t.rows[1].revenue.v) - prev.revenue);
    EXPECT_EQ(double(t.rows[1].profitChange.v), double(t.rows[1].netProfit.v) - prev.netProfit);
    // The previous period of «Заря» was in roubles: its revenue counts in thousands.
    ASSERT_TRUE(db.BASIS().locate(f.id["b2003"]));
    analysis::Source roubles(db);
    // The file is that of the demo firm's 2003, whose revenue is 9200; here it means roubles, so
    // 9.2 thousand is subtracted. The division can round, hence the comparison with a tolerance,
    // unlike the two exact ones above.
    EXPECT_DOUBLE_EQ(double(t.rows[0].revenueChange.v),
                     double(t.rows[0].revenue.v) - analysis::periodFigures(roubles).revenue / 1000);
    db.close();
}

// Reads the same database with different options and compares the tables with each other, so the
// expected amounts come from the unconverted table and not from fixed figures.
TEST(SummaryTable, AYearTakesEachFirmsPeriodOfThatYearAndAUnitConvertsTheRoubles)
{
    Firms f;
    summary::Options o;
    o.year = 2003;
    o.unit = QStringLiteral("млн. руб.");
    const summary::FirmTable t = f.table(o);
    const summary::FirmTable all = f.table();
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_TRUE(t.otherUnits.empty());   // the dollars have no 2003
    const FirmRow *a = rowOf(t.rows, f.id["a2003"]);
    const FirmRow *b = rowOf(t.rows, f.id["b2003"]);
    ASSERT_TRUE(a && b);
    // The year limits which period gets the row, not which one it is compared with: 2002 is still
    // found as the previous period.
    EXPECT_EQ(a->previousMasId, f.id["a2002"]);
    // 0 stands for no previous period. The firm's other period, 2004, is later and must not be
    // taken.
    EXPECT_EQ(b->previousMasId, 0);
    EXPECT_EQ(a->unit, "млн. руб.");
    EXPECT_EQ(b->unit, "млн. руб.");
    // The same amounts as the roubles' and thousands' own, in millions.
    o.unit.clear();
    // The year stays 2003; only the unit is dropped, so each row keeps the unit of its own period.
    const summary::FirmTable own = f.table(o);
    const FirmRow *a0 = rowOf(own.rows, f.id["a2003"]);
    const FirmRow *b0 = rowOf(own.rows, f.id["b2003"]);
    ASSERT_TRUE(a0 && b0);
    EXPECT_EQ(b0->unit, "руб.");
    // Thousands to millions divides by 1000, while the other firm's plain roubles divide by a
    // million.
    EXPECT_DOUBLE_EQ(double(a->revenue.v), double(a0->revenue.v) / 1000);
    EXPECT_DOUBLE_EQ(double(b->assets.v), double(b0->assets.v) / 1e6);
    EXPECT_DOUBLE_EQ(double(a->revenueChange.v), double(a0->revenueChange.v) / 1000);
    // Ratios and percentages have no unit, so conversion must leave them exactly as they were.
    EXPECT_EQ(double(a->autonomy.v), double(a0->autonomy.v));
    EXPECT_EQ(a->revenueChangePercent.v, a0->revenueChangePercent.v);
    // The step from thousands to millions moves the point three places, so three decimals keep
    // every digit.
    EXPECT_EQ(a->decimals, 3);   // DECIMAL 0 of thousands, shown in millions
    // Dollars asked for: the roubles go apart, unconverted.
    o.unit = QStringLiteral("$ долл.");
    o.year = 0;
    const summary::FirmTable dollars = f.table(o);
    ASSERT_EQ(dollars.rows.size(), 1u);
    // The only dollar period is in thousands, so in plain dollars its revenue is a thousand times
    // larger.
    EXPECT_DOUBLE_EQ(double(dollars.rows[0].revenue.v), double(all.otherUnits[0].revenue.v) * 1000);
    EXPECT_EQ(dollars.otherUnits.size(), 2u);
}

TEST(SummaryTable, APeriodWhoseLinesCannotBeComputedIsARowThatSaysWhy)
{
    test::TempDatabase file;
    // A line beyond the four-decimal amounts: the balance's totals cannot be computed.
    add(file.params(), "period.json", {{"\"A112\": 150", "\"A112\": 1e300"}});
    // This connection does not ask for lines out of range to be refused, so the reading itself has
    // to report the line.
    TDB db;
    db.setOpenTables(false);
    db.open(file.params());
    const summary::FirmTable t = summary::read(*db.attachment(), *db.transaction(), file.params(), {});
    db.close();
    ASSERT_EQ(t.rows.size(), 1u);
    const FirmRow &r = t.rows[0];
    EXPECT_TRUE(r.error.contains(QStringLiteral("A112"))) << r.error.toStdString();
    // Revenue is blanked along with the assets although the bad line belongs to the balance: one
    // line that cannot be computed empties the figures of the row.
    EXPECT_FALSE(r.revenue.ok);
    EXPECT_FALSE(r.assets.ok);
    EXPECT_TRUE(summary::cell(r, 14).empty);   // no count of failed checks either
    // Column 19 is the last one; it carries the error and is empty for a period that could be
    // computed.
    EXPECT_EQ(summary::cell(r, 19).text, r.error);
}

// Runs the choice on hand-made periods, without a database, so that equal end dates and missing
// ones can be set up directly.
TEST(SummaryTable, ChoiceOfPeriods)
{
    // An `endYear` of 0 leaves both dates invalid, as there is no year 0 in QDate: a period
    // without dates.
    const auto period = [](int masId, const char *firm, const char *inn, int endYear, const char *unit = "тыс. руб.") {
        summary::PeriodInfo p;
        p.period.masId = masId;
        p.period.firmName = QString::fromUtf8(firm);
        p.inn = QString::fromUtf8(inn);
        p.period.start = QDate(endYear, 1, 1);
        p.period.end = endYear ? QDate(endYear, 12, 31) : QDate();
        p.period.unit = QString::fromUtf8(unit);
        return p;
    };
    // Periods 1, 2 and 3 are one firm despite the letter case, the trailing blanks and the unit's
    // spelling. Periods 2 and 3 both end in 2004, so 3 is chosen and its previous is 1, which ends
    // earlier.
    const std::vector<summary::PeriodInfo> periods = {
        period(1, "Альфа", "", 2003),
        period(2, "альфа  ", "", 2004, "тыс.руб."),
        period(3, "Альфа", "", 2004),            // the same end: the later MAS_ID, not the previous
        period(4, "Альфа", "", 2004, "€ евро"),  // another currency, another row
        period(5, "Бета", "5000000001", 2002),
        period(6, "Бета новая", "5000000001", 2003),
        period(7, "Бета", "5000000002", 2005),   // another INN, another firm
        period(8, "Гамма", "", 0),                // no end: latest only when alone
    };
    struct Case {
        int year;
        // The whole map is compared, so a row too many fails the case just as a missing one does.
        std::map<int, int> chosen;   // MAS_ID -> previous MAS_ID (0 none)
    };
    // Year 0 takes the latest period of each firm. For 2003, period 1 has nothing before it while
    // 6 follows 5 of 2002; period 8 has no end and so matches no given year.
    const Case cases[] = {
        {0, {{3, 1}, {4, 0}, {6, 5}, {7, 0}, {8, 0}}},
        {2004, {{3, 1}, {4, 0}}},
        {2003, {{1, 0}, {6, 5}}},
        {1999, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        std::map<int, int> got;
        // A choice holds positions in `periods`, which are turned into ids here. Whether there is
        // a previous one is asked of the optional, not of its value: position 0 is valid and is
        // the previous of period 3.
        for (const summary::Choice &ch : summary::choose(periods, {c.year, {}}))
            got[periods[ch.period].period.masId] = ch.previous ? periods[*ch.previous].period.masId : 0;
        EXPECT_EQ(got, c.chosen);
    }
}

TEST(SummaryTable, UnitsAreReadAsACurrencyAndAScale)
{
    // The currency is what remains in small letters without the scale word, blanks and dots, so "$
    // тыс. долл." becomes "$долл" with 1000. Text without a scale word has scale 1, even when it
    // is no currency or is empty.
    const std::tuple<const char *, const char *, double> cases[] = {
        {"руб.", "руб", 1},          {"тыс. руб.", "руб", 1e3}, {"Тыс.Руб", "руб", 1e3},
        {"млн. руб.", "руб", 1e6},   {"млрд. руб.", "руб", 1e9}, {"$ тыс. долл.", "$долл", 1e3},
        {"€ млн. евро", "€евро", 1e6}, {"шт.", "шт", 1},         {"", "", 1},
    };
    for (const auto &[text, currency, scale] : cases) {
        const summary::Unit u = summary::parseUnit(QString::fromUtf8(text));
        EXPECT_EQ(u.currency, QString::fromUtf8(currency)) << text;
        EXPECT_EQ(u.scale, scale) << text;
    }
}

namespace {

// The locale is set for the child process so that Russian arguments and output are UTF-8 wherever
// the tests run. LC_ALL is set too because it overrides LANG.
test::ProcessRun cli(const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    return test::runProcess(QStringLiteral(KESTI_CLI_PATH), args, QString(), env);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An archive that cannot be opened and an entry that is not there both give an empty array; the
// check for the second sheet relies on this.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
        char buf[65536];
        zip_int64_t n;
        // zip_fread returns 0 at the end and -1 on an error, and the loop stops at either.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

} // namespace

TEST(SummaryCli, PrintsTheTableAndWritesTheSameValuesIntoItsFiles)
{
    Firms f;
    const summary::FirmTable t = f.table({0, QStringLiteral("тыс. руб.")});
    // The unit is written here without the blank that the table above was asked with; the output
    // still has to be identical.
    const test::ProcessRun run = cli({QStringLiteral("summary"), f.file.path, QStringLiteral("--unit"),
                                      QStringLiteral("тыс.руб.")});
    ASSERT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out.toStdString(), summary::plainText(t));
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\tВыручка, тыс. руб.\t")));
    // A firm without an INN shows a dash, and its name appears without the blanks around it but in
    // the letters of the chosen period.
    EXPECT_TRUE(lines[1].startsWith(QString::number(f.id["b2004"]) + QStringLiteral("\tао заря\t-\t01.01.2004")));
    EXPECT_EQ(lines[4], QStringLiteral("Другие единицы измерения:"));

    QTemporaryDir dir;
    const QString csv = dir.filePath("t.csv"), json = dir.filePath("t.json"), xlsx = dir.filePath("t.xlsx");
    // One run writes all three files. The unit is given in the form with an equals sign, where the
    // run above passed it as a separate argument.
    ASSERT_EQ(cli({"summary", f.file.path, "--unit=тыс. руб.", "--csv", csv, "--json", json, "--xlsx", xlsx}).status, 0);
    const QByteArray c = fileBytes(csv);
    // The file starts with the UTF-8 byte order mark. The last hex escape ends before the M, which
    // is no hex digit.
    EXPECT_TRUE(c.startsWith("\xEF\xBB\xBFMAS_ID;Организация;ИНН;"));
    // Decimal commas: the demo firm's 2004 against its 2003.
    EXPECT_TRUE(c.contains(";7725123450;01.01.2004;31.12.2004;тыс. руб.;10500;1040;6800;3700;1,44;0,54;4;2;0;1300;14,13;400;62,5;\r\n"))
        << c.constData();
    const QJsonObject doc = QJsonDocument::fromJson(fileBytes(json)).object();
    EXPECT_EQ(doc["unit"].toString(), "тыс. руб.");
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject a = rows[1].toObject();
    EXPECT_EQ(a["masId"].toInt(), f.id["a2004"]);
    EXPECT_EQ(a["revenue"].toDouble(), double(t.rows[1].revenue.v));
    EXPECT_EQ(a["autonomy"].toDouble(), 0.54);
    EXPECT_EQ(a["previousMasId"].toInt(), f.id["a2003"]);
    // The key has to be present with a null value: for a missing key Qt returns an undefined
    // value, whose isNull() is false.
    EXPECT_TRUE(rows[0].toObject()["inn"].isNull());
    EXPECT_EQ(doc["otherUnits"].toArray().size(), 1);
    // The workbook: numbers as numbers, the unit in the heading, the first row frozen.
    const QByteArray sheet = zipEntry(xlsx, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"))
        << sheet.left(2000).constData();
    EXPECT_TRUE(sheet.contains("<v>10500</v>"));
    EXPECT_TRUE(sheet.contains("<v>0.54</v>")) << sheet.constData();
    EXPECT_TRUE(zipEntry(xlsx, "xl/sharedStrings.xml").contains("Выручка, тыс. руб."));
    EXPECT_FALSE(zipEntry(xlsx, "xl/worksheets/sheet2.xml").isEmpty());   // the dollars

    // The same database gives the same bytes, a second later too.
    QThread::msleep(1100);
    // New names keep the first files in place for the comparison.
    const QString csv2 = dir.filePath("u.csv"), json2 = dir.filePath("u.json"), xlsx2 = dir.filePath("u.xlsx");
    ASSERT_EQ(cli({"summary", f.file.path, "--unit=тыс. руб.", "--csv", csv2, "--json", json2, "--xlsx", xlsx2}).status, 0);
    EXPECT_EQ(fileBytes(csv2), c);
    EXPECT_EQ(fileBytes(json2), fileBytes(json));
    // A workbook is a zip archive, whose entries carry modification times, so it stays the same
    // only if the current time is not written into it.
    EXPECT_EQ(fileBytes(xlsx2), fileBytes(xlsx));
}

TEST(SummaryCli, RefusesWhatItCannotDo)
{
    Firms f;
    // Status 2 is for a command line that is wrong in itself, 1 for a valid one that fails at its
    // work. An unknown unit is refused here although parseUnit reads any text, and a year without
    // periods is no error.
    const std::pair<QStringList, int> cases[] = {
        {{"summary"}, 2},
        {{"summary", f.file.path, "--year", "20x4"}, 2},
        {{"summary", f.file.path, "--year", "2004", "--year", "2005"}, 2},
        {{"summary", f.file.path, "--unit", "попугаи"}, 2},
        {{"summary", f.file.path, "--csv"}, 2},
        {{"summary", f.file.path, "--color"}, 2},
        {{"summary", f.file.path + ".none"}, 1},
        {{"summary", f.file.path, "--csv", "/nonexistent-folder/t.csv"}, 1},
        {{"summary", f.file.path, "--year", "1999"}, 0},
    };
    for (const auto &[args, status] : cases) {
        const test::ProcessRun run = cli(args);
        EXPECT_EQ(run.status, status) << args.join(' ').toStdString() << "\n" << run.err.constData();
        if (status == 2)
            EXPECT_TRUE(run.err.contains("usage: kesti-cli summary DB")) << run.err.constData();
        if (status == 1)
            EXPECT_TRUE(run.err.startsWith("kesti-cli: ")) << run.err.constData();
    }
}
