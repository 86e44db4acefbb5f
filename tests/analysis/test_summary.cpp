// The summary over the firm's periods: which periods the dynamics takes,
// its values and change column, the page with its charts, and the
// conclusion built from the pages it sums up.
#include "support.h"

#include "analysis/dynamics.h"
#include "writers/common.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kesti;
using namespace kesti::analysis;
using test::AnalysisDb;
using test::CliRun;
using test::runCli;

namespace {

QString demoFolder() { return QFileInfo(QStringLiteral(KESTI_DEMO_PATH)).absolutePath(); }

// Appends a period with its balance at the end (and form 2 when given) and
// leaves it current.
int addPeriod(AnalysisDb &d, const QString &firm, int year, const QString &unit, double equity,
              double revenue = 0)
{
    const int id = test::appendPeriod(*d.db, {{"FIRM_NAME", firm}, {"START", QDate(year, 1, 1)},
                                              {"END", QDate(year, 12, 31)}, {"ED_IZM", unit},
                                              {"R_K", 2}, {"R_P", 2}});
    d.enter("BALANS", {{"A121", equity + 500}, {"A211", 500}, {"P410", equity}, {"P611", 1000}});
    if (revenue != 0)
        d.enter("FORMA2", {{"S011", revenue}, {"S021", revenue * 0.8}});
    return id;
}

PeriodFigures figures(int year, double revenue, double profit, double total, double equity)
{
    PeriodFigures f;
    f.start = QDate(year, 1, 1);
    f.end = QDate(year, 12, 31);
    f.hasForm2 = revenue != 0;
    f.revenue = revenue;
    f.salesProfit = profit;
    f.netProfit = profit;
    f.assetsStart = f.assetsEnd = f.total = total;
    f.equity = equity;
    f.currentAssets = total / 2;
    f.shortTerm = f.currentLiabilities = total - equity;
    return f;
}

} // namespace

// Three periods of the firm (names differing in blanks and case), one
// without form 2; another firm, a period in another unit and one ending
// after the current one are left out; what was posted and not committed
// counts.
TEST(Summary, TakesTheFirmsPeriodsInItsUnitUpToTheCurrentOne)
{
    AnalysisDb d;   // "ООО Тест", 2004
    d.enter("BALANS", {{"A121", 2500}, {"A211", 500}, {"P410", 2000}, {"P611", 1000}});
    d.enter("FORMA2", {{"S011", 10000}, {"S021", 8000}});
    addPeriod(d, QStringLiteral("  ооо тест "), 2002, QStringLiteral("тыс. руб."), 1000, 8000);
    addPeriod(d, QStringLiteral("ООО ТЕСТ"), 2003, QStringLiteral(" Тыс. руб."), 1500);   // no form 2
    addPeriod(d, QStringLiteral("ООО Тест-2"), 2003, QStringLiteral("тыс. руб."), 9000, 9000);
    addPeriod(d, QStringLiteral("ООО Тест"), 2003, QStringLiteral("долл. США"), 50, 300);
    addPeriod(d, QStringLiteral("ООО Тест"), 2005, QStringLiteral("тыс. руб."), 2500, 12000);
    ASSERT_TRUE(d.db->BASIS().locate(d.masId));

    Source src(*d.db);
    const FirmPeriods firm = readFirmPeriods(src);
    ASSERT_EQ(firm.periods.size(), 3u);
    EXPECT_EQ(firm.current, 2u);
    EXPECT_EQ(firm.periods[0].end.year(), 2002);
    EXPECT_EQ(firm.periods[1].end.year(), 2003);
    EXPECT_EQ(firm.periods[2].masId, d.masId);
    EXPECT_FALSE(firm.periods[1].hasForm2);
    ASSERT_EQ(firm.otherUnit.size(), 1u);
    EXPECT_EQ(firm.otherUnit[0].unit, QStringLiteral("долл. США"));

    const Dynamics dyn = computeDynamics(firm, 2, 2);
    EXPECT_EQ(dyn.headings, (QStringList{periodText(QDate(2002, 1, 1), QDate(2002, 12, 31)),
                                         periodText(QDate(2003, 1, 1), QDate(2003, 12, 31)),
                                         periodText(QDate(2004, 1, 1), QDate(2004, 12, 31))}));
    EXPECT_EQ(dyn.withoutForm2, QStringList{dyn.headings[1]});
    EXPECT_EQ(dyn.otherUnit, QStringList{periodText(QDate(2003, 1, 1), QDate(2003, 12, 31)) + " (долл. США)"});
    // Equity 1000, 1500, 2000; revenue 8000, none, 10000.
    EXPECT_EQ(dyn.columns[0][kestirep::kEquity].v, 1000);
    EXPECT_EQ(dyn.columns[1][kestirep::kEquity].v, 1500);
    EXPECT_EQ(dyn.columns[2][kestirep::kEquity].v, 2000);
    EXPECT_FALSE(dyn.columns[1][kestirep::kRevenue].ok);
    EXPECT_FALSE(dyn.columns[1][kestirep::kReturnOnSales].ok);
    EXPECT_TRUE(dyn.columns[1][kestirep::kCurrentLiquidity].ok);
    EXPECT_EQ(dyn.change[kestirep::kRevenue].v, 2000);
    EXPECT_DOUBLE_EQ(double(dyn.changePercent[kestirep::kRevenue].v), 25);
    EXPECT_DOUBLE_EQ(double(dyn.changePercent[kestirep::kEquity].v), 100);
}

// The pure computation: ratios rounded to R_K, percentages to R_P, "not
// computable" where a divisor is 0 or a precision is out of range, the
// change in % over the first value's magnitude, one period without change.
TEST(Summary, ComputesRoundedIndicatorsAndTheChangeFromFirstToLast)
{
    FirmPeriods firm;
    firm.periods = {figures(2003, 3000, -300, 3000, 1000), figures(2004, 0, 0, 0, 0),
                    figures(2005, 4000, 500, 3000, 1250)};
    const Dynamics d = computeDynamics(firm, 2, 1);
    // 1500 / 2000 = 0,75; 1000 / 3000 = 0,333.. -> 0,33; -300 / 3000 = -10 %.
    EXPECT_DOUBLE_EQ(double(d.columns[0][kestirep::kCurrentLiquidity].v), 0.75);
    EXPECT_DOUBLE_EQ(double(d.columns[0][kestirep::kAutonomy].v), 0.33);
    EXPECT_DOUBLE_EQ(double(d.columns[0][kestirep::kReturnOnSales].v), -10);
    // 500 / 4000 = 12,5 % -> 12,5 (one decimal); 4000 / 3000 = 1,333.. -> 1,33.
    EXPECT_DOUBLE_EQ(double(d.columns[2][kestirep::kReturnOnSales].v), 12.5);
    EXPECT_DOUBLE_EQ(double(d.columns[2][kestirep::kAssetTurnover].v), 1.33);
    // An empty period: nothing divides.
    for (int r : {kestirep::kCurrentLiquidity, kestirep::kAutonomy, kestirep::kReturnOnSales,
                  kestirep::kReturnOnAssets, kestirep::kAssetTurnover})
        EXPECT_FALSE(d.columns[1][size_t(r)].ok) << r;
    // Change from a negative start: -10 % to 12,5 % is +22,5 points, +225 %.
    EXPECT_DOUBLE_EQ(double(d.change[kestirep::kReturnOnSales].v), 22.5);
    EXPECT_DOUBLE_EQ(double(d.changePercent[kestirep::kReturnOnSales].v), 225);
    const Arrays a = dynamicsArrays(d);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].size(), size_t(3 * kDynamicsRows));
    EXPECT_EQ(a[0][size_t(kDynamicsRows + kestirep::kAutonomy)], 0);   // not computable travels as 0

    // A precision out of range leaves ratios and percentages not computed.
    const Dynamics wide = computeDynamics(firm, 38, 38);
    EXPECT_FALSE(wide.columns[0][kestirep::kCurrentLiquidity].ok);
    EXPECT_FALSE(wide.columns[0][kestirep::kReturnOnSales].ok);
    EXPECT_TRUE(wide.columns[0][kestirep::kRevenue].ok);

    FirmPeriods one;
    one.periods = {figures(2004, 1000, 100, 500, 250)};
    const Dynamics alone = computeDynamics(one, 2, 2);
    EXPECT_FALSE(alone.change[kestirep::kRevenue].ok);
    EXPECT_FALSE(alone.changePercent[kestirep::kRevenue].ok);
}

class SummaryCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"create-db", db()}).status, 0);
        QDir(work.path()).mkpath("Temp/Images");
    }
    QString db() const { return dir.filePath("kesti.fdb"); }
    QString import(const QString &file)
    {
        const CliRun r = runCli({"import", db(), file});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return r.out.value(0);
    }
    CliRun report(const QString &id, const char *action)
    {
        return runCli({"report", db(), id, action, "--workdir", work.path()});
    }
    QString text(const QString &page) const
    {
        QFile f(page);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        return cp1251::decode(f.readAll().toStdString());
    }
    QTemporaryDir dir, work;
};

// The demo firm over three years: the page's values, its three charts
// written beside it and referenced, and a conclusion whose figures are
// those of the pages it sums up.
TEST_F(SummaryCli, DemoFirmDynamicsWithChartsAndItsConclusion)
{
    const QString id = import(KESTI_DEMO_PATH);
    import(demoFolder() + "/year-2003.json");
    import(demoFolder() + "/year-2002.json");

    const CliRun r = report(id, "T7_01");
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.value(1), "ООО «Северный ветер» - Динамика основных показателей");
    const std::vector<QStringList> rows = test::pageRows(r.out.value(0));
    EXPECT_EQ(test::rowOf(rows, "Показатель"),
              (QStringList{"01.01.2002 - 31.12.2002", "01.01.2003 - 31.12.2003", "01.01.2004 - 31.12.2004",
                           "Изменение (+, -) за период"}));
    EXPECT_EQ(test::rowOf(rows, "Выручка (нетто) от продажи, тыс. руб. (ф. 2 стр. 010)"),
              (QStringList{"8096", "9200", "10500", "+2404", "+29,69"}));
    EXPECT_EQ(test::rowOf(rows, "Итог баланса"), (QStringList{"5328", "5920", "6800", "+1472", "+27,63"}));
    EXPECT_EQ(test::rowOf(rows, "Рентабельность продаж"),
              (QStringList{"11,96", "11,96", "14,29", "+2,33", "+19,48"}));
    // The 2004 column is the comparative balance's end of the period.
    const std::vector<QStringList> balance = test::pageRows(report(id, "T2_02").out.value(0));
    EXPECT_EQ(test::rowOf(balance, "Итог баланса").value(1), "6800");
    // A ratio of one name is the value of the page that computes it: the
    // 2004 column against the end of the period (the start for 2003).
    const auto valueOn = [&](const char *action, const char *caption, int column) {
        for (const QStringList &row : test::pageRows(report(id, action).out.value(0)))
            if (row.value(0).startsWith(QString::fromUtf8(caption)))
                return row.value(column);
        return QString();
    };
    const QStringList current = test::rowOf(rows, "Коэффициент текущей ликвидности (стр. 290 / (стр. 610 + 620 + 630 + 660))");
    ASSERT_EQ(current.size(), 5);
    EXPECT_EQ(current[2], valueOn("T2_06", "4. Коэффициент текущей ликвидности", 3));
    EXPECT_EQ(current[1], valueOn("T2_06", "4. Коэффициент текущей ликвидности", 2));
    EXPECT_EQ(test::rowOf(rows, "Коэффициент финансовой независимости (автономии) (стр. 490 / стр. 700)").value(2),
              valueOn("T2_11", "3. Коэффициент финансовой независимости (автономии)", 3));
    EXPECT_EQ(test::rowOf(rows, "Экономическая рентабельность, % (стр. 190 / средняя стр. 300 х 100)").value(2),
              valueOn("T3_13", "4. Экономическая рентабельность", 2));
    EXPECT_EQ(test::rowOf(rows, "Величина собственных средств в обороте, тыс. руб. (стр. 490 - стр. 190)").value(2),
              test::rowOf(balance, "Величина собственных средств в обороте").value(1));

    const QString page = text(r.out.value(0));
    for (int i = 1; i <= 3; ++i) {
        const QString picture = QStringLiteral("Images/7-01-%1.png").arg(i);
        EXPECT_TRUE(page.contains("<img src=\"" + picture + "\"")) << i;
        QFile png(work.filePath("Temp/" + picture));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << i;
        const QByteArray bytes = png.readAll();
        EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << i;
        EXPECT_GT(bytes.size(), 2000) << i;
    }
    EXPECT_FALSE(page.contains("не менее двух"));

    const CliRun c = report(id, "T7_02");
    ASSERT_EQ(c.status, 0) << c.err.toStdString();
    const QString conclusion = text(c.out.value(0)).remove(QRegularExpression("<[^>]*>"));
    const QStringList l4 = test::rowOf(test::pageRows(report(id, "T2_06").out.value(0)), "4. Коэффициент текущей");
    ASSERT_EQ(l4.size(), 6);
    EXPECT_TRUE(conclusion.contains("коэффициент текущей ликвидности " + l4[2] +
                                    " (норматив: необходимое 1,0; оптимальное не менее 2,0) — не ниже необходимого "
                                    "значения, но ниже оптимального."))
        << l4[2].toStdString();
    EXPECT_TRUE(conclusion.contains("коэффициент «критической оценки» 0,85 (норматив: допустимое 0,7–0,8; желательно "
                                    "не менее 1,5) — выше допустимого значения, что не является недостатком, но "
                                    "ниже желательного;"));
    // Amounts in prose: grouped digits (no-break spaces) and the unit.
    const auto prose = [](QString t) { return t.replace(QLatin1Char('_'), QChar(0x00A0)); };
    EXPECT_TRUE(conclusion.contains(prose("Итог баланса на начало периода 5_920_тыс. руб., на конец периода "
                                          "6_800_тыс. руб.: стоимость имущества организации выросла на 880_тыс. "
                                          "руб. (на 14,86 %).")));
    EXPECT_TRUE(conclusion.contains(prose("Величина собственных средств в обороте на конец периода 350_тыс. руб.: "
                                          "собственный капитал покрывает")));
    EXPECT_TRUE(conclusion.contains(prose("Стоимость чистых активов на конец периода 3_760_тыс. руб. превышает "
                                          "уставный капитал (1_000_тыс. руб.) на 2_760_тыс. руб.")));
    EXPECT_TRUE(conclusion.contains(prose("Рентабельность продаж за отчетный период 14,29 %, чистая прибыль "
                                          "1_040_тыс. руб.")));
    EXPECT_FALSE(conclusion.contains("руб.."));
    EXPECT_TRUE(conclusion.contains("Тип финансовой ситуации на конец периода — неустойчивое финансовое состояние."));
    EXPECT_FALSE(conclusion.contains("не рассчитано"));
    EXPECT_FALSE(conclusion.contains("(+)"));
    QStringList cls;
    for (const QStringList &row : test::pageRows(report(id, "T2_18").out.value(0)))
        if (row.value(0) == "Класс")
            cls = row.mid(1);
    ASSERT_EQ(cls.size(), 4);
    EXPECT_TRUE(conclusion.contains(": " + cls[3] + " класс")) << cls[3].toStdString();
    EXPECT_TRUE(conclusion.contains("Динамика по 3 отчетным периодам фирмы: рентабельность продаж выросла с 11,96 % "
                                    "до 14,29 % (+2,33 п.п.)."));
    EXPECT_TRUE(conclusion.contains("Вывод. По рейтинговой оценке организация относится к " + cls[3] +
                                    " классу — организаций с неустойчивым финансовым состоянием; тип финансовой "
                                    "ситуации — неустойчивое финансовое состояние. Рентабельность продаж по "
                                    "отчетным периодам фирмы растет."));
}

// One period alone: one column, no change, no charts, the line saying why;
// without the pictures' folder the run fails with its reason once there
// are charts to draw.
TEST_F(SummaryCli, OnePeriodAloneAndAMissingPicturesFolder)
{
    const QString id = import(KESTI_DEMO_PATH);
    const CliRun r = report(id, "T7_01");
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<QStringList> rows = test::pageRows(r.out.value(0));
    EXPECT_EQ(test::rowOf(rows, "Показатель"), QStringList{"01.01.2004 - 31.12.2004"});
    EXPECT_EQ(test::rowOf(rows, "Выручка"), QStringList{"10500"});
    const QString page = text(r.out.value(0));
    EXPECT_TRUE(page.contains("Для анализа динамики нужны данные не менее двух отчетных периодов фирмы."));
    EXPECT_FALSE(page.contains("<img"));

    import(demoFolder() + "/year-2003.json");
    // A working folder without Temp/Images gets it again, with the
    // liquidity page's picture, as the first start makes it.
    QDir(work.filePath("Temp/Images")).removeRecursively();
    const CliRun again = report(id, "T7_01");
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo(work.filePath("Temp/Images/7-01-1.png")).size() > 0);
    EXPECT_TRUE(QFileInfo(work.filePath("Temp/Images/2-4.gif")).size() > 0);
    EXPECT_TRUE(text(again.out.value(0)).contains("Images/7-01-1.png"));
}

// A period with no statements: every paragraph that rests on a division
// says that it cannot be computed instead of guessing; the firm's name is
// escaped.
TEST_F(SummaryCli, ConclusionOfAnEmptyPeriodSaysWhatCannotBeComputed)
{
    const QString file = dir.filePath("empty.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"period": {"FIRM_NAME": "Фирма <&>", "START": "2004-01-01", "END": "2004-12-31", "R_K": 2, "R_P": 2}})");
    f.close();
    const QString id = import(file);
    const CliRun r = report(id, "T7_02");
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString page = text(r.out.value(0));
    EXPECT_TRUE(page.contains("Фирма &lt;&amp;&gt;"));
    for (const char *phrase : {"Анализ структуры баланса не может быть выполнен: итог баланса равен нулю",
                               "Коэффициенты ликвидности не могут быть рассчитаны",
                               "Показатели финансовой устойчивости не могут быть рассчитаны",
                               "Показатели Бивера за отчетный период не могут быть рассчитаны",
                               "Рентабельность продаж за отчетный период не может быть рассчитана",
                               "нужны данные не менее двух отчетных периодов",
                               "Общий вывод о финансовом состоянии не может быть сделан"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(phrase))) << phrase;
    EXPECT_FALSE(page.contains("Итог баланса на начало периода"));
    EXPECT_FALSE(page.contains("Коэффициент финансовой независимости (автономии) на конец периода"));
    EXPECT_FALSE(page.contains("По рейтинговой оценке организация относится"));

    const CliRun d = report(id, "T7_01");
    ASSERT_EQ(d.status, 0) << d.err.toStdString();
    EXPECT_TRUE(text(d.out.value(0)).contains("Нет отчета о прибылях и убытках (форма № 2)"));
}

// The demo firm's earlier years run on into the demo period: each year's
// closing balance and form 2 are the next year's opening balance and
// previous-year column, and every balance balances.
TEST_F(SummaryCli, DemoFirmsYearsRunOnIntoEachOther)
{
    const auto load = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    const QJsonObject years[] = {load(demoFolder() + "/year-2002.json"), load(demoFolder() + "/year-2003.json"),
                                 load(KESTI_DEMO_PATH)};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject now = years[i]["tables"].toObject(), next = years[i + 1]["tables"].toObject();
        EXPECT_EQ(now["BALANS"], next["BALANS_OLD"]) << i;
        EXPECT_EQ(now["FORMA2"], next["FORMA2_OLD"]) << i;
        EXPECT_EQ(years[i]["period"].toObject()["FIRM_NAME"], years[2]["period"].toObject()["FIRM_NAME"]);
        EXPECT_EQ(years[i]["period"].toObject()["ED_IZM"], years[2]["period"].toObject()["ED_IZM"]);
    }
    for (const char *year : {"/year-2002.json", "/year-2003.json"}) {
        const QString id = import(demoFolder() + year);
        for (const char *table : {"BALANS", "BALANS_OLD"}) {
            QString a300, p700;
            for (const QString &l : runCli({"show", db(), id, table}).out) {
                if (l.startsWith("A300 "))
                    a300 = l.mid(5);
                if (l.startsWith("P700 "))
                    p700 = l.mid(5);
            }
            EXPECT_FALSE(a300.isEmpty());
            EXPECT_EQ(a300, p700) << year << " " << table;
        }
    }
}

namespace {

// The end balance of a period whose ratios are the given ones: current
// liabilities 1000 (L2 = cash, L3 = + receivables, L4 = + stocks, over
// them), a total of 10000 (U3 = equity, U5 = + long-term loans, over it).
struct Tuned {
    double l2 = 0.3, l3 = 0.75, l4 = 1.5, u3 = 0.5, u5 = 0.8;
};

} // namespace

// Each norm the conclusion quotes, with the value at its limits and just
// beside them: the sentence gives the norm as the ratio's page prints it
// and a verdict that follows from the value, and the page's mark agrees.
TEST(Summary, ConclusionJudgesEachRatioByItsPagesNorm)
{
    // The norms keep their comma whatever separator the numbers take.
    const QString l2 = "коэффициент абсолютной ликвидности %1 (норматив: 0,1–0,7) — ";
    const QString l3 = "коэффициент «критической оценки» %1 (норматив: допустимое 0,7–0,8; желательно не менее 1,5) — ";
    const QString l4 = "коэффициент текущей ликвидности %1 (норматив: необходимое 1,0; оптимальное не менее 2,0) — ";
    const QString u3 = "Коэффициент финансовой независимости (автономии) на конец периода %1 (норматив: не менее "
                       "0,4–0,6) — ";
    const QString u5 = "коэффициент финансовой устойчивости %1 (норматив: не менее 0,6) — ";
    const QString aboveL3 = "выше допустимого значения, что не является недостатком, но ниже желательного";
    struct Case {
        const char *ratio;   // l2 l3 l4 u3 u5
        double value;
        QString verdict;
        bool mark;           // the ratio's page: "да"
    };
    const Case cases[] = {
        {"l2", 0.09, "ниже нижней границы норматива", false},
        {"l2", 0.10, "в пределах норматива", true},
        {"l2", 0.40, "в пределах норматива", true},
        {"l2", 0.70, "в пределах норматива", true},
        {"l2", 0.71, "выше верхней границы норматива, что не является недостатком", true},
        {"l3", 0.69, "ниже допустимого значения", false},
        {"l3", 0.70, "в пределах допустимого значения", true},
        {"l3", 0.75, "в пределах допустимого значения", true},
        {"l3", 0.80, "в пределах допустимого значения", true},
        {"l3", 0.81, aboveL3, true},
        {"l3", 1.49, aboveL3, true},
        {"l3", 1.50, "не ниже желательного значения", true},
        {"l4", 0.99, "ниже необходимого значения", false},
        {"l4", 1.00, "не ниже необходимого значения, но ниже оптимального", false},
        {"l4", 1.99, "не ниже необходимого значения, но ниже оптимального", false},
        {"l4", 2.00, "не ниже оптимального значения", true},
        {"l4", 2.01, "не ниже оптимального значения", true},
        {"u3", 0.39, "ниже норматива", false},
        {"u3", 0.40, "в пределах норматива", true},
        {"u3", 0.60, "в пределах норматива", true},
        {"u3", 0.61, "выше норматива, что не является недостатком", true},
        {"u5", 0.59, "ниже норматива", false},
        {"u5", 0.60, "соответствует нормативу", true},
        {"u5", 0.61, "соответствует нормативу", true},
    };
    for (const Case &c : cases) {
        const QString ratio = QString::fromLatin1(c.ratio);
        SCOPED_TRACE(c.ratio + std::to_string(c.value));
        Tuned t;
        double *tuned = ratio == "l2" ? &t.l2 : ratio == "l3" ? &t.l3 : ratio == "l4" ? &t.l4 : ratio == "u3" ? &t.u3 : &t.u5;
        *tuned = c.value;
        AnalysisDb d;
        d.enter("BALANS", {{"A261", t.l2 * 1000}, {"A241", (t.l3 - t.l2) * 1000}, {"A211", (t.l4 - t.l3) * 1000},
                           {"P611", 1000}, {"P410", t.u3 * 10000}, {"P511", (t.u5 - t.u3) * 10000},
                           {"P640", 9000 - t.u5 * 10000}});
        d.commit();
        test::WorkFolder work;
        const Report r = run(*findAnalysis("T7_02"), *d.db);
        QFile f(r.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString page = cp1251::decode(f.readAll().toStdString()).remove(QRegularExpression("<[^>]*>"));
        const QString prefix = ratio == "l2" ? l2 : ratio == "l3" ? l3 : ratio == "l4" ? l4 : ratio == "u3" ? u3 : u5;
        const QString shown = QString::number(c.value, 'f', 2).replace('.', QChar(kestirep::decimalSeparator()));
        EXPECT_TRUE(page.contains(prefix.arg(shown) + c.verdict)) << (prefix.arg(shown) + c.verdict).toStdString();

        const bool stability = ratio.startsWith('u');
        const Arrays marks = d.compute(stability ? "T2_11" : "T2_06");
        const size_t row = ratio == "l2" ? 1 : ratio == "l3" ? 2 : ratio == "l4" ? 3 : ratio == "u3" ? 2 : 4;
        EXPECT_EQ(marks[4][row], c.mark ? 1 : 2);
    }
}

// A loss and net assets below zero, and a period without liabilities
// (Beaver's ratios partly not computable, net assets equal to the charter
// capital): the sentences say so in words, with amounts in the unit.
TEST(Summary, ConclusionWordsLossesAndShortfalls)
{
    const auto page = [](AnalysisDb &d) {
        d.commit();
        test::WorkFolder work;
        const Report r = run(*findAnalysis("T7_02"), *d.db);
        QFile f(r.path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return cp1251::decode(f.readAll().toStdString())
            .remove(QRegularExpression("<[^>]*>"))
            .replace(QChar(0x00A0), QLatin1Char('_'));
    };
    AnalysisDb loss;
    loss.enter("BALANS", {{"A211", 500}, {"P410", 1000}, {"P470", -1800}, {"P611", 1300}});
    loss.enter("FORMA2", {{"S011", 1000}, {"S021", 1200}});
    const QString l = page(loss);
    EXPECT_TRUE(l.contains("Стоимость чистых активов на конец периода -800_тыс. руб. меньше уставного капитала "
                           "(1_000_тыс. руб.) на 1_800_тыс. руб. Стоимость чистых активов отрицательна."));
    EXPECT_TRUE(l.contains("чистый убыток 200_тыс. руб."));
    EXPECT_TRUE(l.contains("Величина собственных средств в обороте на конец периода -800_тыс. руб.: собственного "
                           "капитала недостаточно"));
    EXPECT_TRUE(l.contains("стоимость имущества организации выросла на 500_тыс. руб. ("));

    AnalysisDb none;
    none.enter("BALANS", {{"A211", 1000}, {"P410", 1000}});
    const QString n = page(none);
    EXPECT_TRUE(n.contains("Стоимость чистых активов на конец периода 1_000_тыс. руб. равна уставному капиталу."));
    EXPECT_TRUE(n.contains("из пяти показателей; не рассчитано показателей: 2.")) << n.toStdString();
}

// The demo firm's year from an e-filing file names the old lines with
// today's codes on its dynamics and checks; its typed year does not; a
// line that no single code gives stays bare.
TEST(SummaryCodes, AnEfilingPeriodNamesTheLinesByTodaysCodes)
{
    QTemporaryDir home, work;
    QDir(work.path()).mkpath("Temp/Images");
    ASSERT_EQ(runCli({"home", home.path()}).status, 0);
    const QString db = home.filePath("kesti.fdb");
    const auto page = [&](const char *id, const char *action) {
        const CliRun r = runCli({"report", db, id, action, "--workdir", work.path()});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile f(r.out.value(0));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << action;
        return cp1251::decode(f.readAll().toStdString());
    };
    const QString dynamics = page("4", "T7_01");
    for (const char *named : {"Оборотные активы, тыс. руб. (стр. 290 (1200))",
                              "(стр. 290 (1200) / (стр. 610 + 620 + 630 + 660 (1550)))",
                              "(ф. 2 стр. 010 (2110))", "(ф. 2 стр. 020)",
                              "(стр. 190 (2400) / средняя стр. 300 (1600) х 100)",
                              "(стр. 490 (1300) - стр. 190 (1100))"})
        EXPECT_TRUE(dynamics.contains(QString::fromUtf8(named))) << named;
    const QString checks = page("4", "T7_03");
    for (const char *named : {"Актив (стр. 300 (1600)) равен пассиву (стр. 700 (1700)) на конец периода",
                              "(ф. 4, стр. 010 (4450)) равен денежным средствам баланса на начало периода (стр. 260)",
                              "(ф. 3, стр. 010) равен стр. 410 баланса"})
        EXPECT_TRUE(checks.contains(QString::fromUtf8(named))) << named;

    const QString typed = page("1", "T7_01");
    EXPECT_TRUE(typed.contains("(стр. 290 / (стр. 610 + 620 + 630 + 660))"));
    EXPECT_TRUE(typed.contains("(ф. 2 стр. 010)"));
    EXPECT_FALSE(typed.contains("(1200)"));
    const QString typedChecks = page("1", "T7_03");
    EXPECT_TRUE(typedChecks.contains("Актив (стр. 300) равен пассиву (стр. 700) на конец периода"));
    EXPECT_FALSE(typedChecks.contains("(1600)"));
}

// The conclusion names a line only where sales cannot be judged: with the
// code for a period from an e-filing file, bare for one from a period file.
TEST_F(SummaryCli, TheConclusionNamesTheRevenueLineByItsCodeForAnEfilingPeriod)
{
    const auto periodWith = [&](const char *origin) {
        const QString file = dir.filePath(QString::fromLatin1(origin).left(4) + ".json");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(R"({"period": {"FIRM_NAME": "Фирма", "START": "2004-01-01", "END": "2004-12-31", "R_K": 2,
                 "R_P": 2}, "tables": {"BALANS": {"A211": 500, "P410": 500}}, "identity": {"ORIGIN": ")") +
                origin + "\"}}");
        f.close();
        const CliRun r = report(import(file), "T7_02");
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return text(r.out.value(0));
    };
    for (const char *today : {"efiling 5.09", "girbo"})
        EXPECT_TRUE(periodWith(today).contains("выручка от продажи (стр. 010 (2110) формы № 2) равна нулю")) << today;
    EXPECT_TRUE(periodWith("file").contains("выручка от продажи (стр. 010 формы № 2) равна нулю"));
}
