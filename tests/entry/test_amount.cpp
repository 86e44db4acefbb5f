#include "entry/amount.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

using kesti::Amount;

namespace {

struct Rounding {
    double value;
    std::int64_t count;
};

// Reading a stored double: times 10 000 in extended precision, ties to even.
TEST(Amount, ReadsStoredDoubleInExtendedPrecisionTiesToEven)
{
    const Rounding cases[] = {
        {0.0, 0},
        {1.23456, 12346},
        {2.00004, 20000},
        {0.00004, 0},
        {-0.00004, 0},
        {0.03125, 312},     // exactly 312.5: tie goes to the even count
        {0.09375, 938},     // exactly 937.5: tie goes to the even count
        {-0.03125, -312},
        {-0.09375, -938},
        // Just above a half in extended precision, exactly a half (and so
        // rounded down to even) if multiplied in double precision.
        {0.00005, 1},
        {1000.0, 10000000},
        {-500.0, -5000000},
        {920000000000000.0, 9200000000000000000},
    };
    for (const Rounding &c : cases) {
        Amount a;
        ASSERT_TRUE(Amount::tryFromDouble(c.value, a)) << c.value;
        EXPECT_EQ(a.count(), c.count) << c.value;
    }
}

// The rounding does not depend on the floating-point rounding mode in force,
// and leaves that mode as it found it.
TEST(Amount, TiesToEvenWhateverTheRoundingMode)
{
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        volatile double tie = 0.03125, odd = -0.09375, plain = 1.23456;
        Amount a, b, c;
        const bool ok = Amount::tryFromDouble(tie, a) && Amount::tryFromDouble(odd, b)
                        && Amount::tryFromDouble(plain, c);
        const int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        ASSERT_TRUE(ok);
        EXPECT_EQ(a.count(), 312) << mode;
        EXPECT_EQ(b.count(), -938) << mode;
        EXPECT_EQ(c.count(), 12346) << mode;
        EXPECT_EQ(after, mode);
    }
}

TEST(Amount, RejectsWhatDoesNotFitIntoSixtyFourBits)
{
    const double cases[] = {
        930000000000000.0, -930000000000000.0,
        922337203685477.6,   // the double nearest the largest count lies above it
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : cases) {
        Amount a = Amount::fromCount(7);
        EXPECT_FALSE(Amount::tryFromDouble(v, a)) << v;
        EXPECT_EQ(a.count(), 7) << "a failed read must not change the target";
        EXPECT_THROW(Amount::fromDouble(v), kesti::Error) << v;
    }
    // The largest doubles below the limit still fit (the grid step is 0.125 there).
    for (double v : {922337203685477.5, -922337203685477.5}) {
        Amount a;
        EXPECT_TRUE(Amount::tryFromDouble(v, a)) << v;
        EXPECT_EQ(a.count(), v > 0 ? 9223372036854775000 : -9223372036854775000);
    }
}

TEST(Amount, SumsAreExactAndOverflowIsAnError)
{
    const Amount a = Amount::fromDouble(1.23456), b = Amount::fromDouble(2.00004);
    EXPECT_EQ((a + b).toDouble(), 3.2346);
    EXPECT_EQ((Amount::fromDouble(0.00004) + Amount::fromDouble(0.00004)).count(), 0);
    EXPECT_EQ((Amount::fromDouble(0.1) + Amount::fromDouble(0.2)).toDouble(), 0.3);
    EXPECT_EQ((Amount::fromDouble(1000) - Amount::fromDouble(1500)).toDouble(), -500.0);

    const Amount big = Amount::fromDouble(500000000000000.0);
    EXPECT_THROW(big + big, kesti::Error);
    EXPECT_THROW(Amount::fromDouble(-500000000000000.0) - big, kesti::Error);
    const Amount min = Amount::fromCount(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(Amount() - min, kesti::Error);

    Amount out = Amount::fromCount(3);
    EXPECT_FALSE(Amount::tryAdd(big, big, out));
    EXPECT_EQ(out.count(), 3);
    try {
        (void)(big + big);
    } catch (const kesti::Error &e) {
        EXPECT_NE(std::string(e.what()).find("922 337 203 685 477,5807"), std::string::npos);
    }
}

// A calculated line stored as count / 10 000 reads back as the same count.
TEST(Amount, CalculatedLineReadsBackAsItsCount)
{
    const std::int64_t counts[] = {0, 1, -1, 32346, 9999, -10001, 123456789012345,
                                   -98765432109876, 4503599627370495};
    for (std::int64_t c : counts) {
        const double stored = Amount::fromCount(c).toDouble();
        EXPECT_EQ(Amount::fromDouble(stored).count(), c) << c;
    }
}

} // namespace
