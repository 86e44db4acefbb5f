// The shared run: rounding step, guarded and unguarded arithmetic, the
// period text, the title, the writer call and its failures.
#include "support.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

using namespace kesti;
using namespace kesti::analysis;

TEST(RoundingStep, HalvesGoToEvenAndPrecisionHasARange)
{
    struct Case {
        long double x;
        int d;
        double expected;
    };
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. A negative precision
    // rounds left of the decimal point, so 1250 at -2 is 12.5 hundreds and gives 1200, while 1350
    // gives 1400. 33.35 has no exact binary form and is expected to go down; a true half, 333.5
    // tenths, would go to 33.4.
    const Case cases[] = {
        {2.5L, 0, 2},      {3.5L, 0, 4},      {12.5L, 0, 12},   {13.5L, 0, 14},  {-2.5L, 0, -2},
        {33.35L, 1, 33.3}, {0.125L, 2, 0.12}, {1234.5L, -1, 1230}, {1250, -2, 1200}, {1350, -2, 1400},
        {1.0L / 3 * 100, 2, 33.33}, {5, 37, 5},  {5, -37, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(roundStep(c.x, c.d), c.expected) << double(c.x) << " to " << c.d;
    // The table above accepts 37 and -37, so these are the first precisions refused on either
    // side.
    EXPECT_THROW(roundStep(1, 38), RangeError);
    EXPECT_THROW(roundStep(1, -38), RangeError);
    // Here the precision is valid and the value is at fault: 1e600 is beyond what a double can
    // hold.
    EXPECT_THROW(roundStep(1e300L * 1e300L, 0), ArithmeticError);
}

TEST(Arithmetic, UnguardedDivisionStopsAndGuardedBlockGivesZero)
{
    EXPECT_EQ(quotient(1, 4), 0.25L);
    EXPECT_THROW(quotient(1, 0), ArithmeticError);
    EXPECT_THROW(quotient(0, 0), ArithmeticError);
    // The divisor is not zero, but the quotient of 1e8000 overflows even an extended long double.
    EXPECT_THROW(quotient(1e4000L, 1e-4000L), ArithmeticError);
    EXPECT_EQ(guarded([] { return quotient(5, 0); }), 0);
    // The guard turns a refused precision into 0 as well, not just a failed division.
    EXPECT_EQ(guarded([] { return roundStep(12.5, 38); }), 0);
    EXPECT_EQ(guarded([] { return quotient(5, 2); }), 2.5L);
    // Anything else (a database failure) is not swallowed.
    EXPECT_THROW(guarded([]() -> Ext { throw Error("база"); }), Error);
}

TEST(Title, RemovedCharactersBlanksAndSuffix)
{
    struct Case {
        const char *firm, *title;
    };
    // Commas and full stops go, while hyphens, brackets and «» stay. Outer blanks are trimmed from
    // the firm's name alone, so an empty name still leaves the suffix with its leading blank.
    const Case cases[] = {
        {"ООО Ромашка, г. Тула ", "ООО Ромашка г Тула - Анализ заемных средств"},
        {"\"!@#$%^&*=+?;:\\/|.~`,  ", " - Анализ заемных средств"},
        {"  ЗАО «Заря» (1-й цех)\t", "ЗАО «Заря» (1-й цех) - Анализ заемных средств"},
        {"", " - Анализ заемных средств"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportTitle(QString::fromUtf8(c.firm), " - Анализ заемных средств"), QString::fromUtf8(c.title));
}

TEST(PeriodText, ShortDatesOfTheRegionalSettingsAndEmptyDates)
{
    // The default locale is shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(periodText(QDate(2004, 1, 1), QDate(2004, 12, 31)), QStringLiteral("01.01.2004 - 31.12.2004"));
    EXPECT_EQ(periodText(QDate(), QDate(2004, 12, 31)), QStringLiteral(" - 31.12.2004"));
    EXPECT_EQ(periodText(QDate(), QDate()), QStringLiteral(" - "));
    QLocale::setDefault(saved);
}

TEST(Run, WritesThePageAndGivesFullPathAndTitle)
{
    test::PeriodFields p;
    p.firm = QStringLiteral("ООО Ромашка, г. Тула ");
    test::AnalysisDb db(p);
    test::WorkFolder work;
    const Report r = run(*findAnalysis("T2_02"), *db.db);
    EXPECT_EQ(r.path, work.page("2-02"));
    EXPECT_EQ(r.title, QStringLiteral("ООО Ромашка г Тула - Сравнительный аналитический баланс"));
    EXPECT_TRUE(QFile::exists(r.path));
}

TEST(Run, AMissingTempFolderIsAFailureWithTheSystemReason)
{
    test::AnalysisDb db;
    test::WorkFolder work;
    // rmdir removes a folder only when it is empty, so this must come before a run has written a
    // page there.
    QDir(work.dir.path()).rmdir(QStringLiteral("Temp"));
    try {
        run(*findAnalysis("T2_03"), *db.db);
        FAIL() << "no failure";
    } catch (const Error &e) {
        // Only the folder's name is looked for, as the system's own wording varies with platform
        // and language.
        EXPECT_NE(std::string(e.what()).find("Temp"), std::string::npos) << e.what();
    }
}

TEST(Run, NoCurrentPeriodIsRefusedBeforeAnythingIsWritten)
{
    test::TempDatabase file;
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(file.params());
    test::WorkFolder work;
    EXPECT_THROW(run(*findAnalysis("T6_07"), db), Error);
    // Both results are checked, the table and the page, so a refusal that came halfway would show.
    EXPECT_TRUE(db.table("FORMA5_2").isEmpty());
    EXPECT_FALSE(QFile::exists(work.page("6-07")));
}

TEST(Run, PrecisionOutOfRangeStopsTheComparativeBalanceBeforeTheWriter)
{
    test::PeriodFields p;
    p.rP = 38;
    test::AnalysisDb db(p);
    db.enter("BALANS", {{"A110", 100}, {"P410", 100}});
    test::WorkFolder work;
    EXPECT_THROW(run(*findAnalysis("T2_02"), *db.db), RangeError);
    EXPECT_FALSE(QFile::exists(work.page("2-02")));
    // Where the rounding is guarded the run goes on with levels of 0.
    db.enter("FORMA2", {{"S011", 1000}});
    // The period still has R_P 38: the amount of 1000 comes through unrounded, while the level,
    // which needs rounding, falls to 0.
    const Arrays a = db.compute("T3_01");
    EXPECT_EQ(a[0][0], 1000);
    EXPECT_EQ(a[3][0], 0);
}

TEST(Registry, TheElevenActionsInMenuOrderEachWithItsSuffix)
{
    QStringList names;
    for (const Analysis &a : analyses()) {
        names << QString::fromLatin1(a.action);
        EXPECT_TRUE(QString::fromUtf8(a.titleSuffix).startsWith(QStringLiteral(" - ")));
    }
    // The eleven come first, in menu order; further analyses follow them.
    EXPECT_EQ(names.mid(0, 11), (QStringList{"T2_02", "T2_03", "T2_04", "T2_19", "T2_20", "T3_01", "T4_01",
                                             "T5_02", "T6_01", "T6_07", "T6_07_2"}));
    // Addresses are compared, so the lookup must return the registry's own entry and not a copy;
    // for a repeated name, indexOf would expect the first one.
    for (const QString &n : names)
        EXPECT_EQ(findAnalysis(n.toStdString()), &analyses()[size_t(names.indexOf(n))]);
    EXPECT_EQ(findAnalysis("T9_99"), nullptr);
}
