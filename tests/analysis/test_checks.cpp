// The control ratios between the statements: every check on a period
// built so that all hold and on one built so that it alone fails, through
// kesti-cli check as a process; the page T7_03 from the same checks.
#include "support.h"

#include "analysis/checks.h"
#include "data/tdb.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kesti;
using test::CliRun;
using test::runCli;

namespace {

using Entered = std::vector<std::pair<const char *, test::Lines>>;

// A pair of periods for one check. In the failing one the other checks must still hold or not
// apply, so the amounts are chosen to disturb a single ratio.
struct Case {
    int check;       // index into kCheckDefs
    Entered holds;   // every check that applies holds
    Entered fails;   // the same period with this check alone failing by `difference`
    // Left side less right side, with its sign: 100 - 90 gives 10 and 100 - 125 gives -25.
    double difference;
};

// The balance lines that make a balance agree at a date, with `line` of
// the liabilities carrying the amount.
test::Lines balanced(const char *line, double amount) { return {{"A111", amount}, {line, amount}}; }

// One case per check. The cases that compare a statement with the balance change both sides of the
// balance together through balanced(), so check 1 still holds while the check under test fails.
const std::vector<Case> &cases()
{
    // Some sides are themselves computed: case 9 closes at 150 - 50 = 100 and case 14 at 130 - 30
    // = 100. Case 9 fails with its amount on P432 instead of P431, and the difference of 10 shows
    // that P432 counts towards the same side. Case 4 differs by only 0.0001, so a tolerance
    // coarser than that would be noticed.
    static const std::vector<Case> c = {
        {0, {{"BALANS_OLD", balanced("P460", 100)}}, {{"BALANS_OLD", {{"A111", 100}, {"P460", 90}}}}, 10},
        {1, {{"BALANS", balanced("P460", 100)}}, {{"BALANS", {{"A111", 100}, {"P460", 90}}}}, 10},
        {2, {{"BALANS_04", balanced("P460", 100)}}, {{"BALANS_04", {{"A111", 100}, {"P460", 125}}}}, -25},
        {3, {{"BALANS_07", balanced("P460", 100)}}, {{"BALANS_07", {{"A111", 100.5}, {"P460", 100}}}}, 0.5},
        {4, {{"BALANS_10", balanced("P460", 100)}}, {{"BALANS_10", {{"A111", 100}, {"P460", 99.9999}}}}, 0.0001},
        // Opening cash: spent within the year, so the closing cash is 0 on both forms.
        {5, {{"FORMA4", {{"S010", 100}, {"S120", 100}}}, {"BALANS_OLD", {{"A261", 100}, {"P460", 100}}}},
         {{"FORMA4", {{"S010", 90}, {"S120", 90}}}, {"BALANS_OLD", {{"A261", 100}, {"P460", 100}}}}, -10},
        {6, {{"FORMA4", {{"S020", 100}}}, {"BALANS", {{"A262", 100}, {"P460", 100}}}},
         {{"FORMA4", {{"S020", 90}}}, {"BALANS", {{"A262", 100}, {"P460", 100}}}}, -10},
        {7, {{"FORMA3_OLD", {{"S010", 100}}}, {"BALANS", balanced("P410", 100)}},
         {{"FORMA3_OLD", {{"S010", 100}}}, {"BALANS", balanced("P410", 90)}}, 10},
        {8, {{"FORMA3_POST", {{"S020", 100}}}, {"BALANS", balanced("P420", 100)}},
         {{"FORMA3_POST", {{"S020", 100}}}, {"BALANS", balanced("P420", 90)}}, 10},
        {9, {{"FORMA3_OLD", {{"S030", 150}}}, {"FORMA3_ISPOL", {{"S030", 50}}}, {"BALANS", balanced("P431", 100)}},
         {{"FORMA3_OLD", {{"S030", 150}}}, {"FORMA3_ISPOL", {{"S030", 50}}}, {"BALANS", balanced("P432", 90)}}, 10},
        {10, {{"FORMA3_OLD", {{"S060", 100}}}, {"BALANS", balanced("P440", 100)}},
         {{"FORMA3_OLD", {{"S060", 100}}}, {"BALANS", balanced("P440", 90)}}, 10},
        {11, {{"FORMA3_POST", {{"S070", 100}}}, {"BALANS", balanced("P450", 100)}},
         {{"FORMA3_POST", {{"S070", 100}}}, {"BALANS", balanced("P450", 90)}}, 10},
        {12, {{"FORMA5_1_OLD", {{"S110", 100}}}, {"BALANS", balanced("P511", 100)}},
         {{"FORMA5_1_OLD", {{"S110", 100}}}, {"BALANS", balanced("P511", 90)}}, 10},
        {13, {{"FORMA5_1_POL", {{"S120", 100}}}, {"BALANS", balanced("P512", 100)}},
         {{"FORMA5_1_POL", {{"S120", 100}}}, {"BALANS", balanced("P512", 90)}}, 10},
        {14, {{"FORMA5_1_OLD", {{"S130", 130}}}, {"FORMA5_1_POG", {{"S130", 30}}}, {"BALANS", balanced("P611", 100)}},
         {{"FORMA5_1_OLD", {{"S130", 130}}}, {"FORMA5_1_POG", {{"S130", 30}}}, {"BALANS", balanced("P611", 90)}}, 10},
        {15, {{"FORMA5_1_OLD", {{"S140", 100}}}, {"BALANS", balanced("P612", 100)}},
         {{"FORMA5_1_OLD", {{"S140", 100}}}, {"BALANS", balanced("P612", 90)}}, 10},
    };
    return c;
}

QString text(int check)
{
    // The text is a string_view, so its length is passed on instead of relying on a terminating
    // zero.
    const std::string_view t = analysis::kCheckDefs[size_t(check)].text;
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// A period of its own per case, in one database file.
int addPeriod(TDB &db, const Entered &entered)
{
    // All periods carry the same firm and dates; only the returned id tells them apart.
    const int masId = test::appendPeriod(db, {{"FIRM_NAME", QStringLiteral("ООО Тест")},
                                              {"START", QDate(2004, 1, 1)}, {"END", QDate(2004, 12, 31)}});
    // Comes before any lines are entered, so that they go to the new period.
    EXPECT_TRUE(test::refreshOnPeriod(db, masId));
    for (const auto &[table, lines] : entered)
        test::enter(db, table, lines);
    db.commit();
    return masId;
}

} // namespace

TEST(Checks, EveryCheckHoldsOnAPeriodBuiltForItAndFailsAloneOnOneBuiltAgainstIt)
{
    ASSERT_EQ(cases().size(), analysis::kCheckDefs.size());
    test::TempDatabase file;
    std::vector<std::pair<int, int>> periods;   // holds, fails
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        for (const Case &c : cases())
            periods.emplace_back(addPeriod(db, c.holds), addPeriod(db, c.fails));
        db.close();
    }
    for (size_t i = 0; i < cases().size(); ++i) {
        const Case &c = cases()[i];
        SCOPED_TRACE(text(c.check).toStdString());
        const CliRun holds = runCli({"check", file.path, QString::number(periods[i].first)});
        ASSERT_EQ(holds.status, 0) << holds.out.join('\n').toStdString() << holds.err.toStdString();
        ASSERT_EQ(holds.out.size(), qsizetype(analysis::kCheckDefs.size()));
        const CliRun fails = runCli({"check", file.path, QString::number(periods[i].second)});
        ASSERT_EQ(fails.status, 3) << fails.out.join('\n').toStdString() << fails.err.toStdString();
        for (int k = 0; k < int(analysis::kCheckDefs.size()); ++k) {
            const QStringList h = holds.out[k].split('\t'), f = fails.out[k].split('\t');
            ASSERT_EQ(h.size(), 5);
            ASSERT_EQ(f.size(), 5);
            EXPECT_EQ(h[0], text(k));
            if (k == c.check) {
                EXPECT_EQ(h[4], "выполняется");
                EXPECT_EQ(h[1], h[2]);
                EXPECT_EQ(h[3], "0");
                EXPECT_EQ(f[4], "не выполняется");
                EXPECT_NEAR(f[1].toDouble() - f[2].toDouble(), c.difference, 1e-9) << f.join('|').toStdString();
                EXPECT_DOUBLE_EQ(f[3].toDouble(), c.difference);
            } else {
                EXPECT_NE(h[4], "не выполняется") << k;
                EXPECT_NE(f[4], "не выполняется") << k;
            }
        }
    }
}

TEST(Checks, AnEmptyPeriodHasNothingToCheckAndCallsAreRefusedAsUsual)
{
    test::TempDatabase file;
    int masId = 0;
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        masId = addPeriod(db, {});
        db.close();
    }
    const CliRun empty = runCli({"check", file.path, QString::number(masId)});
    ASSERT_EQ(empty.status, 0) << empty.err.toStdString();
    for (const QString &line : empty.out)
        EXPECT_TRUE(line.endsWith("\t\t\t\tне применимо")) << line.toStdString();
    EXPECT_EQ(runCli({"check", file.path}).status, 2);
    EXPECT_EQ(runCli({"check", file.path, "x"}).status, 2);
    const CliRun missing = runCli({"check", file.path, QString::number(masId + 100)});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.isEmpty());
}

TEST(Checks, ThePageShowsBothSidesTheDifferenceAndTheFindingOfEachCheck)
{
    test::AnalysisDb a;
    a.enter("BALANS", {{"A111", 100}, {"P410", 90}});
    a.enter("FORMA3_OLD", {{"S010", 90}});
    a.commit();
    test::WorkFolder work;
    const analysis::Report r = analysis::run(*analysis::findAnalysis("T7_03"), *a.db);
    EXPECT_TRUE(r.title.endsWith(" - Контрольные соотношения"));
    const std::vector<QStringList> rows = test::pageRows(r.path);
    auto rowOf = [&](int check) {
        for (const QStringList &row : rows)
            if (!row.isEmpty() && row[0] == text(check))
                return row;
        return QStringList();
    };
    EXPECT_EQ(rowOf(1), (QStringList{text(1), "100", "90", "+10", "не выполняется"}));
    EXPECT_EQ(rowOf(7), (QStringList{text(7), "90", "90", "0", "выполняется"}));
    EXPECT_EQ(rowOf(0), (QStringList{text(0), "-", "-", "-", "не применимо"}));
    // The amounts' columns name the period's unit; a period without one names none.
    EXPECT_EQ(test::rowOf(rows, "Соотношение"), (QStringList{"Левая часть, тыс. руб.", "Правая часть, тыс. руб.",
                                       "Разница (+, -), тыс. руб.", "Результат"}));
    test::PeriodFields bare;
    bare.unit.clear();
    test::AnalysisDb b(bare);
    b.commit();
    const analysis::Report u = analysis::run(*analysis::findAnalysis("T7_03"), *b.db);
    EXPECT_EQ(test::rowOf(test::pageRows(u.path), "Соотношение"),
              (QStringList{"Левая часть", "Правая часть", "Разница (+, -)", "Результат"}));
}

// A line entered as 0 is a figure, an empty one is not; a check of a form
// the period does not have does not apply, whatever the balance holds.
TEST(Checks, ThePageTellsZeroFromEmptyAndAFormThePeriodLacks)
{
    test::AnalysisDb a;
    a.enter("BALANS", {{"A111", 100}, {"P410", 100}, {"P612", 0}});
    a.enter("FORMA3_OLD", {{"S010", 100}, {"S020", 0}});
    a.commit();
    test::WorkFolder work;
    const analysis::Report r = analysis::run(*analysis::findAnalysis("T7_03"), *a.db);
    std::map<QString, QStringList> rows;
    for (const QStringList &row : test::pageRows(r.path))
        if (!row.isEmpty())
            rows[row[0]] = row;
    EXPECT_EQ(rows[text(7)], (QStringList{text(7), "100", "100", "0", "выполняется"}));
    EXPECT_EQ(rows[text(8)], (QStringList{text(8), "0", "-", "0", "выполняется"}));
    EXPECT_EQ(rows[text(15)], (QStringList{text(15), "-", "0", "-", "не применимо"}));
    for (const auto &[label, row] : rows)
        EXPECT_FALSE(row.size() == 5 && row[1] == "-" && row[2] == "-" && row[4] == "выполняется") << label.toStdString();
}

// kesti-cli check: "-" for an empty side, "0" for a zero, every figure in
// its four decimals (a closing line is summed from its parts exactly, not
// through a double), and the checks of a form the period lacks do not apply.
TEST(Checks, TheCommandPrintsEmptySidesAndExactFigures)
{
    test::TempDatabase file;
    int masId = 0;
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        masId = addPeriod(db, {{"BALANS", {{"A111", 400123456789017.0}, {"P410", 400123456789012.0}, {"P511", 5}}},
                               {"FORMA3_OLD", {{"S010", 400123456789012.0}, {"S020", 0}}},
                               {"FORMA3_POST", {{"S010", 0.3456}}}});
        db.close();
    }
    const CliRun run = runCli({"check", file.path, QString::number(masId)});
    ASSERT_EQ(run.status, 3) << run.out.join('\n').toStdString() << run.err.toStdString();
    ASSERT_EQ(run.out.size(), qsizetype(analysis::kCheckDefs.size()));
    EXPECT_EQ(run.out[1], text(1) + "\t400123456789017\t400123456789017\t0\tвыполняется");
    EXPECT_EQ(run.out[7], text(7) + "\t400123456789012.3456\t400123456789012\t0.3456\tне выполняется");
    EXPECT_EQ(run.out[8], text(8) + "\t0\t-\t0\tвыполняется");
    // P511 is filled, but the period has no form No. 5.
    EXPECT_EQ(run.out[12], text(12) + "\t\t\t\tне применимо");
    EXPECT_EQ(run.out[0], text(0) + "\t\t\t\tне применимо");
}

// The demo firm as the first start puts it into a new database: every check
// that applies to its periods holds; those of forms a period lacks (the
// earlier years have balances and results only, the e-filing year neither
// the statement of changes in equity nor the explanations) say they do not
// apply.
TEST(Checks, TheDemoFirmsPeriodsAgreeWithThemselves)
{
    const QDir demo = QFileInfo(QStringLiteral(KESTI_DEMO_PATH)).absoluteDir();
    test::TempDatabase file;
    std::map<QString, int> periods;
    for (const QString &name : demo.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const CliRun run = runCli({"import", file.path, demo.filePath(name)});
        ASSERT_EQ(run.status, 0) << name.toStdString() << run.err.toStdString();
        periods[name] = run.out.last().toInt();
    }
    const QStringList xml = demo.entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_EQ(xml.size(), 1);
    const CliRun imported = runCli({"import-efiling", file.path, demo.filePath(xml[0])});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    periods[QStringLiteral("e-filing")] = imported.out.last().toInt();
    ASSERT_EQ(periods.size(), 4u);

    // What does not apply, per period; every other check holds.
    const std::map<QString, std::set<int>> inapplicable = {
        {QStringLiteral("period.json"), {10, 11, 13}},
        {QStringLiteral("year-2002.json"), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {QStringLiteral("year-2003.json"), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {QStringLiteral("e-filing"), {2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto &[name, masId] : periods) {
        SCOPED_TRACE(name.toStdString());
        const CliRun run = runCli({"check", file.path, QString::number(masId)});
        EXPECT_EQ(run.status, 0) << run.out.join('\n').toStdString() << run.err.toStdString();
        ASSERT_EQ(run.out.size(), qsizetype(analysis::kCheckDefs.size()));
        for (int k = 0; k < int(analysis::kCheckDefs.size()); ++k)
            EXPECT_EQ(run.out[k].section('\t', 4), inapplicable.at(name).count(k) ? "не применимо" : "выполняется")
                << run.out[k].toStdString();
    }
    // The e-filing year has the capital and the loans the forms would be
    // compared with.
    const CliRun next = runCli({"check", file.path, QString::number(periods[QStringLiteral("e-filing")])});
    for (int k : {7, 15})
        EXPECT_EQ(next.out[k], text(k) + "\t\t\t\tне применимо");
    test::WorkFolder work;
    const CliRun page = runCli({"report", file.path, QString::number(periods[QStringLiteral("e-filing")]), "T7_03",
                                "--workdir", work.dir.path()});
    ASSERT_EQ(page.status, 0) << page.err.toStdString();
    int shown = 0;
    for (const QStringList &row : test::pageRows(page.out.first()))
        if (row.size() == 5 && row[0] == text(7)) {
            EXPECT_EQ(row.mid(1), (QStringList{"-", "1000", "-", "не применимо"}));
            ++shown;
        }
    EXPECT_EQ(shown, 1);
}
