// The worked examples of each analysis: the arrays computed from real
// table objects on a database file, then the page that kesti-cli report
// writes from the same file, read as the page shows the values.
#include "support.h"

#include <gtest/gtest.h>

using namespace kesti;
using namespace kesti::analysis;
using test::AnalysisDb;
using test::PeriodFields;
using test::ReportRun;

namespace {

// rK and rP go into the period fields R_K and R_P. In the cases below rP sets the decimals of
// percentages: 2 shows 33,33 and 1 shows 33,3.
PeriodFields precision(int rK, int rP)
{
    PeriodFields p;
    p.rK = rK;
    p.rP = rP;
    return p;
}

// The page of a run that must succeed.
std::vector<QStringList> reportRows(AnalysisDb &db, const char *action, const char *page, bool valuesOnly)
{
    // Ends the test's own connection, so computing arrays or looking at tables through db has to
    // come before this call.
    db.close();
    ReportRun r(db, action);
    EXPECT_EQ(r.run.status, 0) << r.run.err.toStdString();
    EXPECT_EQ(r.run.out.value(0), r.page(page));
    // The page is parsed before r goes out of scope and takes its temporary folder along.
    // valueRows drops the captions, so rows are then found by index; pageRows keeps them for
    // lookup by caption.
    return valuesOnly ? test::valueRows(r.page(page)) : test::pageRows(r.page(page));
}

void expectNear(const Array &a, const std::vector<double> &expected)
{
    // A fatal failure leaves only this helper, which is enough to keep the loop from reading past
    // the end of expected.
    ASSERT_EQ(a.size(), expected.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(double(a[i]), expected[i], 1e-12) << "element " << i;
}

} // namespace

TEST(ComparativeBalance, NewFirmWithoutAStartBalance)
{
    AnalysisDb db(precision(2, 2));
    // Only the end balance is entered: 100 + 200 in assets against 300 in liabilities. Every share
    // at the start therefore has a total of 0 to divide by.
    db.enter("BALANS", {{"A112", 100}, {"A262", 200}, {"P410", 300}});
    const Arrays a = db.compute("T2_02");
    ASSERT_EQ(a.size(), 8u);
    for (size_t k = 0; k < 27; ++k) {
        EXPECT_EQ(a[3][k], 0) << k;                    // start shares
        EXPECT_EQ(a[5][k], a[4][k]) << k;              // share change = end share
        EXPECT_EQ(a[6][k], 0) << k;                    // change to start value 0
    }
    // 100 of 300 is rounded to 33.33 here, while the share in the total change, a[7], keeps the
    // full quotient.
    EXPECT_DOUBLE_EQ(double(a[4][0]), 33.33);
    EXPECT_DOUBLE_EQ(double(a[4][9]), 66.67);
    EXPECT_EQ(a[4][25], 100);
    EXPECT_EQ(a[7][25], 100);
    EXPECT_NEAR(double(a[7][0]), 100.0 / 3, 1e-12);   // not rounded
    EXPECT_EQ(a[1][26], -0 + 300 - 100);               // own working capital P490 - A190

    const auto rows = reportRows(db, "T2_02", "2-02", true);
    ASSERT_EQ(rows.size(), 27u);
    // The eight cells follow arrays 0 to 7. A zero share prints as 0,00, but the change relative
    // to a start value of 0 prints as "-".
    EXPECT_EQ(rows[0], (QStringList{"0", "100", "+100", "0,00", "33,33", "+33,33", "-", "+33,33"}));
    EXPECT_EQ(rows[25], (QStringList{"0", "300", "+300", "0,00", "100,00", "+100,00", "-", "+100,00"}));
}

TEST(ComparativeBalance, SharesAreRoundedBeforeTheirChangeAndEqualTotalsGiveNoChangeToTotal)
{
    AnalysisDb db(precision(2, 1));
    // Start: 3335 of 10000 = 33,35 %; end: the same total.
    db.enter("BALANS_OLD", {{"A112", 3335}, {"A262", 6665}, {"P410", 10000}});
    // With equal totals of 10000 the total change is 0, so the share of each line in it, a[7], has
    // no divisor and has to come out as 0.
    db.enter("BALANS", {{"A112", 4000}, {"A262", 6000}, {"P410", 10000}});
    const Arrays a = db.compute("T2_02");
    EXPECT_DOUBLE_EQ(double(a[3][0]), roundStep(33.35L, 1));
    EXPECT_DOUBLE_EQ(double(a[5][0]), double(a[4][0] - a[3][0]));
    for (size_t k = 0; k < 27; ++k)
        EXPECT_EQ(a[7][k], 0) << k;
    const auto rows = reportRows(db, "T2_02", "2-02", true);
    ASSERT_EQ(rows.size(), 27u);
    // The change is taken between the rounded shares: 40,0 - 33,3 = 6,7. The exact shares would
    // give 40 - 33,35 = 6,65.
    EXPECT_EQ(rows[0].mid(3, 3), (QStringList{"33,3", "40,0", "+6,7"}));
    EXPECT_EQ(rows[0].value(7), "-");
}

TEST(ComparativeBalance, PrecisionOutOfRangeStopsTheReportWithoutAPage)
{
    // The same precision of 38 is accepted by T6_01, which gives zero shares instead; here the run
    // has to fail.
    AnalysisDb db(precision(2, 38));
    db.enter("BALANS", {{"A112", 100}, {"P410", 100}});
    db.close();
    ReportRun r(db, "T2_02");
    EXPECT_EQ(r.run.status, 1);
    // The message has to name the rejected value. Standard output stays empty, since its first
    // line would otherwise be the path of a page.
    EXPECT_TRUE(r.run.err.contains(QStringLiteral("38"))) << r.run.err.toStdString();
    EXPECT_TRUE(r.run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(r.page("2-02")));
}

TEST(HorizontalAnalysis, ZeroStartUnchangedAndSignChange)
{
    AnalysisDb db;
    db.enter("BALANS_OLD", {{"A112", 100}, {"P410", 100}, {"P470", -50}});
    db.enter("BALANS", {{"A112", 100}, {"A262", 40}, {"P410", 100}, {"P470", 40}});
    const Arrays a = db.compute("T2_03");
    EXPECT_EQ(a[2][0], 100);    // unchanged
    EXPECT_EQ(a[2][9], 0);      // cash: 0 at the start
    // 40 / -50 * 100 = -80: the plain quotient is kept, with no absolute value taken of the
    // negative start.
    EXPECT_EQ(a[2][16], -80);   // retained profit -50 -> 40
    const auto rows = reportRows(db, "T2_03", "2-03", true);
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[0].last(), "100,00");
    // The 0 stored for a missing start value is shown as "-", so it does not read as a fall to
    // nothing.
    EXPECT_EQ(rows[9].last(), "-");
    EXPECT_EQ(rows[16].last(), "-80,00");
}

TEST(Liquidity, GroupsTotalsAndShortfall)
{
    AnalysisDb db;
    db.enter("BALANS", {{"A262", 100}, {"A241", 200}, {"A211", 300}, {"A121", 400},
                        {"P621", 250}, {"P611", 150}, {"P511", 100}, {"P410", 500}});
    const Arrays a = db.compute("T2_04");
    // Four asset groups and their total, 100 + 200 + 300 + 400 = 1000. a[3] holds the liabilities
    // in the same layout.
    EXPECT_EQ(a[1], (Array{100, 200, 300, 400, 1000}));
    EXPECT_EQ(a[3], (Array{250, 150, 100, 500, 1000}));
    // Assets less liabilities group by group: 100 - 250 = -150, 200 - 150 = 50, 300 - 100 = 200,
    // 400 - 500 = -100. The totals agree, which leaves 0.
    EXPECT_EQ(a[5], (Array{-150, 50, 200, -100, 0}));
    EXPECT_EQ(a[0], Array(5));
    const auto rows = reportRows(db, "T2_04", "2-04", true);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (QStringList{"-", "100", "-", "250", "-", "-150"}));
    // The total row has four value cells where the group rows have six, as it shows no difference
    // between the sides.
    EXPECT_EQ(rows[4], (QStringList{"-", "1000", "-", "1000"}));
}

TEST(QuarterlyDynamics, MissingQuarterNegativeValuesAndYearGrowth)
{
    AnalysisDb db;
    db.enter("BALANS_OLD", {{"A121", 400}, {"A262", 100}, {"P410", 600}, {"P470", -100}});
    // BALANS_04 not entered.
    db.enter("BALANS_07", {{"A121", 400}, {"A262", 100}, {"P410", 550}, {"P470", -50}});
    db.enter("BALANS_10", {{"A121", 400}, {"A262", 100}, {"P410", 550}, {"P470", -50}});
    db.enter("BALANS", {{"A121", 500}, {"A262", 300}, {"P410", 850}, {"P470", -50}});
    // Arrays 0 to 4 are the five balance dates in order, 5 to 8 the growth from each date to the
    // next, and 9 the growth over the whole year.
    const Arrays a = db.compute("T2_19");
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a[0][0], 500);
    EXPECT_EQ(a[0][2], 80);      // non-current assets 400 of 500
    // From 500 to 0 is a fall of 100 %. The next step starts from 0 and is stored as 0.
    EXPECT_EQ(a[5][0], -100);    // into the missing quarter
    EXPECT_EQ(a[6][0], 0);       // out of it: divisor 0
    EXPECT_EQ(a[1][2], 0);       // its shares
    EXPECT_EQ(a[7][0], 0);       // unchanged
    EXPECT_EQ(a[9][0], 60);      // 500 -> 800
    const Arrays s = db.compute("T2_20");
    ASSERT_EQ(s[0].size(), 15u);
    EXPECT_EQ(s[0][1], 500);     // equity 600 - 100
    EXPECT_EQ(s[5][1], -100);    // into the missing quarter
    EXPECT_EQ(s[6][1], 0);       // out of it: growth from 0
    const auto rows = reportRows(db, "T2_19", "2-19", true);
    ASSERT_EQ(rows.size(), 13u);
    // Totals 500, none, 500, 500 and 800. The step out of the missing quarter and the unchanged
    // step both print as "-". The last step and the year both go from 500 to 800, hence +60,00
    // twice.
    EXPECT_EQ(rows[0], (QStringList{"500", "-", "500", "500", "800", "-100,00", "-", "-", "+60,00", "+60,00"}));
}

TEST(QuarterlyDynamics, NegativeEquityGrowthFollowsTheQuotient)
{
    AnalysisDb db;
    db.enter("BALANS_OLD", {{"P410", 100}, {"P470", -200}});
    db.enter("BALANS", {{"P410", 100}, {"P470", -150}});
    const Arrays s = db.compute("T2_20");
    EXPECT_EQ(s[0][1], -100);
    EXPECT_EQ(s[4][1], -50);
    // -50 / -100 * 100 - 100 = -50. Equity that rises from -100 to -50 therefore shows a negative
    // growth.
    EXPECT_EQ(s[9][1], -50);     // -100 -> -50 gives -50 %
}

TEST(FactorAnalysis, WorkedExampleHalvesAndZeroRevenue)
{
    struct Case {
        const char *name;
        // Entered into FORMA2 and FORMA2_OLD. S011 is the revenue that the shares divide by; a
        // case that leaves it out has a divisor of 0.
        test::Lines reporting, previous;
        int rP;
        size_t row;
        QStringList cells;   // the row on the page
    };
    // Cells are the reporting amount, the previous amount and their change, then the two shares
    // and their change. In the second case 125 of 1000 is 12,5 and becomes 12, while 135 of 1000
    // is 13,5 and becomes 14, so the change is -2 although the exact shares differ by 1. In the
    // third case the missing share counts as 0, which makes the change 0 - 70 = -70.
    const Case cases[] = {
        {"cost of sales", {{"S011", 1000}, {"S021", 600}}, {{"S011", 800}, {"S021", 560}}, 2, 4,
         {"600", "560", "+40", "60,00", "70,00", "-10,00"}},
        {"12,5 to even", {{"S011", 1000}, {"S030", 125}}, {{"S011", 1000}, {"S030", 135}}, 0, 8,
         {"125", "135", "-10", "12", "14", "-2"}},
        {"no reporting revenue", {{"S021", 300}}, {{"S011", 800}, {"S021", 560}}, 2, 4,
         {"300", "560", "-260", "-", "70,00", "-70,00"}},
        {"no revenue at all", {{"S021", 300}}, {{"S021", 560}}, 2, 4,
         {"300", "560", "-260", "-", "-", "-"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a database of its own, because reportRows closes the one it is given.
        AnalysisDb db(precision(2, c.rP));
        db.enter("FORMA2", c.reporting);
        db.enter("FORMA2_OLD", c.previous);
        const Arrays a = db.compute("T3_01");
        ASSERT_EQ(a.size(), 6u);
        // The change is checked against the stored shares, so it has to be taken after they are
        // rounded.
        EXPECT_EQ(a[5][c.row], a[3][c.row] - a[4][c.row]);
        const auto rows = reportRows(db, "T3_01", "3-01", true);
        ASSERT_EQ(rows.size(), 24u);
        EXPECT_EQ(rows[c.row], c.cells);
    }
}

TEST(EquityMovement, WorkedExamplesAndTheClosingRowIsWritten)
{
    AnalysisDb db;
    db.enter("FORMA3_OLD", {{"S010", 1000}});
    db.enter("FORMA3_POST", {{"S010", 300}, {"S020", 500}});
    db.enter("FORMA3_ISPOL", {{"S010", 100}});
    // Nothing is entered for the closing balance; the check after the run shows that computing
    // adds the row.
    ASSERT_TRUE(db.db->table("FORMA3").isEmpty());
    const Arrays a = db.compute("T4_01");
    ASSERT_EQ(a.size(), 8u);
    // One array per line of the statement here, not one per column. For S010 the closing balance
    // is 1000 + 300 - 100 = 1200, the change 200 and the growth 120 %. Receipts are related to the
    // closing balance, 300 / 1200 = 0.25, and uses to the opening one, 100 / 1000 = 0.1.
    expectNear(a[0], {1000, 300, 100, 1200, 200, 120, 0.25, 0.1});
    // S020 starts from 0, so its growth is 0, while all of its closing balance was received: 500 /
    // 500 = 1.
    expectNear(a[1], {0, 500, 0, 500, 500, 0, 1, 0});
    EXPECT_FALSE(db.db->table("FORMA3").isEmpty());   // inserted by the run
    const auto rows = reportRows(db, "T4_01", "4-01", false);
    // The page has the statement lines as columns, so the first two cells of a row belong to S010
    // and S020.
    EXPECT_EQ(test::rowOf(rows, QStringLiteral("Темп роста")).mid(0, 2), (QStringList{"120,00", "-"}));
    EXPECT_EQ(test::rowOf(rows, QStringLiteral("Коэффициент поступления")).mid(0, 2), (QStringList{"0,25", "1,00"}));
    EXPECT_EQ(test::rowOf(rows, QStringLiteral("Абсолютное изменение")).mid(0, 2), (QStringList{"+200", "+500"}));
}

TEST(CashFlow, SharesAndStructuresAgainstTheirBases)
{
    AnalysisDb db;
    db.enter("FORMA4", {{"S020", 1000}, {"S030", 500}, {"S120", 800}, {"S295", 70}});
    // The current, investment and financial receipts, 600 + 100 + 300, add up to the 1000 of the
    // whole form.
    db.enter("FORMA4_OSN", {{"S020", 600}, {"S030", 500}, {"S120", 480}});
    db.enter("FORMA4_INVEST", {{"S020", 100}});
    db.enter("FORMA4_FINANS", {{"S020", 300}});
    const Arrays a = db.compute("T5_02");
    ASSERT_EQ(a.size(), 11u);
    // S030 is 500 of total receipts of 1000. All of it is current, so a[5] gives 50 as well, while
    // a[8] relates it to the current receipts alone: 500 / 600.
    EXPECT_EQ(a[4][2], 50);
    EXPECT_EQ(a[5][2], 50);
    EXPECT_NEAR(double(a[8][2]), 500.0 / 6, 1e-12);
    EXPECT_EQ(a[9][2], 0);
    EXPECT_EQ(a[10][2], 0);
    // Current payments of 480 have two bases: total payments in a[5], 480 / 800 = 60 %, and the
    // current receipts in a[8], 480 / 600 = 80 %.
    EXPECT_NEAR(double(a[5][12]), 60, 1e-12);
    EXPECT_NEAR(double(a[8][12]), 80, 1e-12);
    EXPECT_EQ(a[4][1], 100);
    EXPECT_EQ(a[4][12], 100);
    EXPECT_EQ(a[1][11], 0);      // S295 only in the total
    // S295 is related to total receipts: 70 of 1000.
    EXPECT_NEAR(double(a[4][11]), 7, 1e-12);
    for (const Array &x : a)
        EXPECT_EQ(x[13], 0);
    EXPECT_EQ(a[0][26], 200);    // closing cash S010 + S020 - S120
    const auto rows = reportRows(db, "T5_02", "5-02", true);
    ASSERT_GE(rows.size(), 3u);
    // Value row 1 is S030, which is element 2 of the arrays.
    EXPECT_EQ(rows[1], (QStringList{"500", "500", "-", "-", "50,00", "50,00", "-", "-", "83,33", "-", "-"}));
}

TEST(CashFlow, ZeroReceiptsGiveZerosNotAFailure)
{
    AnalysisDb db;
    db.enter("FORMA4", {{"S030", 500}, {"S120", 800}, {"S130", 400}});
    const Arrays a = db.compute("T5_02");
    // S030 has no receipts to be related to and gives 0. S130 is related to the payments, which
    // are there: 400 of 800 is 50.
    EXPECT_EQ(a[4][2], 0);
    EXPECT_EQ(a[4][14], 50);
    EXPECT_EQ(a[8][14], 0);
}

TEST(BorrowedFunds, WorkedExampleWithOneDecimal)
{
    AnalysisDb db(precision(2, 1));
    db.enter("FORMA5_1_OLD", {{"S110", 600}, {"S111", 60}, {"S130", 400}});
    db.enter("FORMA5_1_POL", {{"S110", 300}});
    db.enter("FORMA5_1_POG", {{"S130", 300}});
    const Arrays a = db.compute("T6_01");
    ASSERT_EQ(a.size(), 6u);
    // In these arrays an amount is followed by its share: element 0 is the amount of S110 and 1
    // its share, 8 and 9 are the same for S130, and 16 is the total.
    const Array &open = a[0], &close = a[3], &growth = a[4], &delta = a[5];
    EXPECT_EQ(open[1], 60);
    EXPECT_EQ(open[9], 40);
    // Closing amounts are opening plus received less repaid: S110 600 + 300 = 900 and S130 400 -
    // 300 = 100. The total stays at 1000, so the shares are 90 and 10.
    EXPECT_EQ(close[1], 90);
    EXPECT_EQ(close[9], 10);
    EXPECT_EQ(delta[1], 30);
    EXPECT_EQ(delta[9], -30);
    // S111 is related to S110, not to the total: 60 of 600.
    EXPECT_EQ(open[3], 10);
    EXPECT_DOUBLE_EQ(double(close[3]), 6.7);   // 60 of 900, rounded
    EXPECT_EQ(growth[16], 100);
    // Growth is closing to opening in percent: 900 / 600 here and 100 / 400 for S130 below.
    EXPECT_NEAR(double(growth[0]), 150, 1e-12);
    EXPECT_NEAR(double(growth[8]), 25, 1e-12);
    EXPECT_EQ(delta[17], 0);
    EXPECT_EQ(close[17], 0);
    EXPECT_NEAR(double(a[1][1]), 100, 1e-12);   // received: not rounded
    EXPECT_FALSE(db.db->table("FORMA5_1").isEmpty());
    const auto rows = reportRows(db, "T6_01", "6-01", true);
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], (QStringList{"600", "300", "-", "900", "150,0", "-"}));
    EXPECT_EQ(rows[1], (QStringList{"60,0", "100,0", "-", "90,0", "-", "+30,0"}));
    EXPECT_EQ(rows[16], (QStringList{"1000", "300", "300", "1000", "100,0", "-"}));
}

TEST(BorrowedFunds, PrecisionOutOfRangeGivesZeroSharesAndAPage)
{
    AnalysisDb db(precision(2, 38));
    db.enter("FORMA5_1_OLD", {{"S110", 600}, {"S130", 400}});
    // The share that cannot be rounded to 38 decimals becomes 0, while amounts and growth still
    // come through.
    const Arrays a = db.compute("T6_01");
    EXPECT_EQ(a[0][1], 0);
    EXPECT_EQ(a[0][0], 600);
    EXPECT_EQ(a[4][0], 100);     // growth is not rounded: 600 -> 600
}

TEST(ReceivablesPayables, BothMethodsAndZeroRevenue)
{
    struct Case {
        const char *action;
        double revenue;
        // Growth in percent, turnover and turnover in days.
        Array receivables;
        const char *suffix;
    };
    // The balance goes from 200 to 300, so growth is 150 %. T6_07 divides revenue by the closing
    // balance, 1500 / 300 = 5, and T6_07_2 by the average, 1500 / 250 = 6. Days are 360 / 5 = 72
    // and 360 / 6 = 60. Without revenue both turnover and days are 0.
    const Case cases[] = {
        {"T6_07", 1500, {150, 5, 72}, "1"},
        {"T6_07_2", 1500, {150, 6, 60}, "2"},
        {"T6_07", 0, {150, 0, 0}, "1"},
        {"T6_07_2", 0, {150, 0, 0}, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " revenue " + std::to_string(c.revenue));
        AnalysisDb db;
        db.enter("FORMA5_2_OLD", {{"S210", 200}});
        db.enter("FORMA5_2_VOZN", {{"S210", 100}});
        if (c.revenue != 0)
            db.enter("FORMA2", {{"S011", c.revenue}});
        const Arrays a = db.compute(c.action);
        ASSERT_EQ(a.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(double(a[1][i]), double(c.receivables[i]), 1e-12) << i;
        EXPECT_EQ(a[0], Array(3));   // no payables
        EXPECT_EQ(a[2], Array(3));
        db.close();
        ReportRun r(db, c.action);
        ASSERT_EQ(r.run.status, 0) << r.run.err.toStdString();
        // Both methods write the page 6-07; the number at the end of the title, the second output
        // line, tells them apart.
        EXPECT_EQ(r.run.out.value(1),
                  QStringLiteral("ООО Тест - Сравнительный анализ дебиторской и кредиторской задолженности ") +
                      QLatin1String(c.suffix));
        const auto rows = test::pageRows(r.page("6-07"));
        EXPECT_EQ(test::rowOf(rows, QStringLiteral("1. Темп роста")), (QStringList{"-", "150,00"}));
        // Cell 0 is payables and cell 1 receivables. The expected days are whole numbers, so
        // QString::number gives them without decimals.
        EXPECT_EQ(test::rowOf(rows, QStringLiteral("3. Оборачиваемость, в днях")).value(1),
                  c.revenue != 0 ? QString::number(double(c.receivables[2])) : QStringLiteral("-"));
    }
}

TEST(ReceivablesPayables, APeriodWithoutTheClosingRowGetsOne)
{
    AnalysisDb db;
    ASSERT_TRUE(db.db->table("FORMA5_2").isEmpty());
    // Only the side effect matters here: computing inserts the missing closing row.
    db.compute("T6_07_2");
    db.commit();
    EXPECT_FALSE(db.db->table("FORMA5_2").isEmpty());
}

TEST(Report, AnEmptyPeriodGivesArraysOfZerosAndNoFailure)
{
    AnalysisDb db;
    // The first eleven; the further analyses carry codes (marks, classes,
    // months) even for zeros, and their empty period is read on the pages.
    for (const Analysis &a : analyses().first(11)) {
        SCOPED_TRACE(a.action);
        // Each share and growth divides by 0 on such a period. The exact comparison also catches a
        // NaN, which never equals 0.
        const Arrays arrays = db.compute(a.action);
        for (const Array &x : arrays)
            for (Ext v : x)
                EXPECT_EQ(v, 0);
    }
}

TEST(Report, TitleOfAFirmNameOfOnlyRemovedCharacters)
{
    PeriodFields p;
    // Every character of this name is dropped from the title, which leaves it starting with the
    // separator " - ".
    p.firm = QStringLiteral(" \"!@#$%^&*=+?;:\\/|.~`, ");
    AnalysisDb db(p);
    db.close();
    ReportRun r(db, "T6_01");
    ASSERT_EQ(r.run.status, 0) << r.run.err.toStdString();
    // Comparing the whole list also shows that the path and the title are the only output lines.
    EXPECT_EQ(r.run.out, (QStringList{r.page("6-01"), QStringLiteral(" - Анализ заемных средств")}));
    // The page itself shows the period under the regional settings.
    const auto rows = test::pageRows(r.page("6-01"));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(rows[1].value(0).contains(QStringLiteral("01.01.2004 - 31.12.2004")));
}
