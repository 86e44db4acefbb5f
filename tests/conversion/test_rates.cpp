// Reading the typed rates and dividing an amount by a rate.
#include "conversion/rates.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kesti;

namespace {

// `expected` counts only where `ok` is true; for the other rows the output has to keep the value
// it had before the call.
struct Division {
    double value, rate;
    bool ok;
    double expected;
};

TEST(DivideAmount, FourDecimalsHalvesToEvenAndTheRangeEnds)
{
    // The quotient is rounded to four decimals, ties to the even digit: -0.0003 / 2 is -0.00015,
    // midway between -0.0001 and -0.0002, and ends at -0.0002. The source is rounded on its own
    // before that, so the same 0.00005 ends at 0 as a quotient (0.0001 / 2) but at 0.0001 as a
    // source. 1e16 / 1000 would give a modest 1e13 and is still refused, because of its source.
    const Division cases[] = {
        {1000000, 30, true, 33333.3333},
        {1000000, 3, true, 333333.3333},
        {-1000000, 3, true, -333333.3333},
        {0, 30, true, 0},
        {1.2345, 2, true, 0.6172},          // 0.61725: the even neighbour is below
        {1.2335, 2, true, 0.6168},          // 0.61675: the even neighbour is above
        {0.0001, 2, true, 0},               // 0.00005 to 0
        {-0.0003, 2, true, -0.0002},
        {0.0003, 0.4, true, 0.0008},        // exactly 0.00075, although 0.4 is no binary fraction
        {0.00005, 1, true, 0.0001},         // the source is taken to four decimals first
        {100, 1e300, true, 0},
        {1, 1e-7, true, 10000000},          // a rate below 1 multiplies
        {900000000000000, 0.5, false, 0},   // 1.8e15 lies beyond the four-decimal range
        {-900000000000000, 0.5, false, 0},
        {1e16, 1000, false, 0},             // a source figure out of range itself
        {1, 1e-30, false, 0},
        {1, 0, false, 0},
        {1, -2, false, 0},
        {NAN, 2, false, 0},
    };
    for (const Division &c : cases) {
        // A marker that no row expects as a result, so a write on the failure path is noticed.
        double out = -12345;
        EXPECT_EQ(divideAmount(c.value, c.rate, out), c.ok) << c.value << " / " << c.rate;
        if (c.ok)
            EXPECT_EQ(out, c.expected) << c.value << " / " << c.rate;
        else
            EXPECT_EQ(out, -12345) << "left alone on failure: " << c.value << " / " << c.rate;
    }
}

// The texts stand in the order start, end, 01.04, 01.07, 01.10.
struct RateCase {
    const char *name;
    RateTexts texts;
    bool intraYear;
    RateProblem problem;
};

TEST(CheckRates, ReadsFirstThenComparesWithZero)
{
    // Every rate asked for is read before the first comparison with zero, so "0" beside an empty
    // end is Unreadable and not NotPositive. "3e1" is refused too, although it could be read as
    // 30.
    const RateCase cases[] = {
        {"empty start", {"", "30", "", "", ""}, false, RateProblem::Unreadable},
        {"letters", {"abc", "30", "", "", ""}, false, RateProblem::Unreadable},
        {"exponent", {"3e1", "30", "", "", ""}, false, RateProblem::Unreadable},
        {"zero start", {"0", "30", "", "", ""}, false, RateProblem::NotPositive},
        {"negative end", {"28", "-30", "", "", ""}, false, RateProblem::NotPositive},
        {"zero and empty: reading comes first", {"0", "", "", "", ""}, false, RateProblem::Unreadable},
        {"garbage intra-year, box unchecked", {"28", "30", "xyz", "", "0"}, false, RateProblem::None},
        {"empty 01.10, box checked", {"28", "30", "29", "29,5", ""}, true, RateProblem::Unreadable},
        {"zero 01.07, box checked", {"28", "30", "29", "0", "31"}, true, RateProblem::NotPositive},
        {"all five", {"28", "30", "29", "29,5", "31"}, true, RateProblem::None},
    };
    for (const RateCase &c : cases) {
        ValutRates r;
        // No accepted rate can be negative, so -7 is still there only if the refusal wrote nothing
        // to `start`.
        r.start = -7;
        EXPECT_EQ(checkRates(c.texts, c.intraYear, r, QLocale(QLocale::Russian)), c.problem) << c.name;
        if (c.problem != RateProblem::None)
            EXPECT_EQ(r.start, -7) << c.name << ": nothing set on a refusal";
    }
}

TEST(CheckRates, CommaOrPointUnderAnyLocaleAndOnesWhenNotAsked)
{
    for (const QLocale &l : {QLocale(QLocale::Russian), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        // The same object takes both calls below: the second must replace the ones that the first
        // put into the intra-year rates.
        ValutRates r;
        ASSERT_EQ(checkRates({"28.5", "30,25", "x", "", ""}, false, r, l), RateProblem::None) << l.name().toStdString();
        EXPECT_EQ(r.start, 28.5);
        EXPECT_EQ(r.end, 30.25);
        // Rates not asked for become 1, a divisor that leaves an amount as it is, and the
        // unreadable "x" is not looked at.
        EXPECT_EQ(r.apr, 1);
        EXPECT_EQ(r.jul, 1);
        EXPECT_EQ(r.oct, 1);
        // The blanks around " 5 " are accepted and dropped.
        ASSERT_EQ(checkRates({"1", "2", "3,5", "4.5", " 5 "}, true, r, l), RateProblem::None);
        EXPECT_EQ(r.of(RateDate::Apr), 3.5);
        EXPECT_EQ(r.of(RateDate::Jul), 4.5);
        EXPECT_EQ(r.of(RateDate::Oct), 5);
    }
    EXPECT_EQ(rateProblemText(RateProblem::Unreadable), "Вы не ввели курсы валют или ввели недопустимые значения!!!");
    EXPECT_EQ(rateProblemText(RateProblem::NotPositive), "Курсы валют должны быть больше \"0\"");
}

} // namespace
