// The number forms and the copy of the caller's packed arrays.
#include "tests/writers/support.h"
#include "writers/common.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using kestirep::Form;

// Every case sets the separator it needs and the suite puts the one read
// from the environment back afterwards.
class NumberForms : public ::testing::Test {
protected:
    void SetUp() override { saved_ = kestirep::decimalSeparator(); }
    void TearDown() override { kestirep::setDecimalSeparator(saved_); }
    char saved_ = '.';
};

struct Case {
    long double value;
    int digits;
    Form form;
    const char *expected;
};

TEST_F(NumberForms, ConversionTable)
{
    kestirep::setDecimalSeparator(',');
    const Case cases[] = {
        // zero: bare gives the digits, plain and signed a dash
        {0.0L, 2, Form::Bare, "0,00"},
        {0.0L, 0, Form::Bare, "0"},
        {0.0L, 2, Form::Plain, "-"},
        {0.0L, 2, Form::Signed, "-"},
        {-0.0L, 2, Form::Bare, "0,00"},
        {-0.0L, 2, Form::Signed, "-"},
        // a value that rounds to zero is not an exact zero; a negative one loses its sign
        {0.004L, 2, Form::Signed, "+0,00"},
        {0.004L, 2, Form::Plain, "0,00"},
        {-0.004L, 2, Form::Signed, "0,00"},
        {-0.004L, 2, Form::Bare, "0,00"},
        {-0.006L, 2, Form::Plain, "-0,01"},
        {-1e-30L, 4, Form::Plain, "0,0000"},
        // half away from zero, not to even
        {2.5L, 0, Form::Bare, "3"},
        {-2.5L, 0, Form::Bare, "-3"},
        {3.5L, 0, Form::Bare, "4"},
        {0.125L, 2, Form::Bare, "0,13"},
        {-0.125L, 2, Form::Signed, "-0,13"},
        {0.5L, 0, Form::Signed, "+1"},
        {9.995L, 2, Form::Bare, "10,00"}, // the long double lies just below; 18 digits make it a half
        {0.0049999999999999999999L, 2, Form::Bare, "0,01"},
        {999.9996L, 3, Form::Bare, "1000,000"},
        // plain amounts and percentages
        {1500.0L, 0, Form::Plain, "1500"},
        {12.5L, 1, Form::Plain, "12,5"},
        {37.5L, 2, Form::Plain, "37,50"},
        {-1234567.891L, 2, Form::Signed, "-1234567,89"},
        {250.5L, 2, Form::Signed, "+250,50"},
        // digit counts outside 0..18 are clamped
        {2.5L, -3, Form::Bare, "3"},
        {0.1L, 25, Form::Bare, "0,100000000000000000"},
        // no more than 18 significant digits; the rest of the digits read 0
        {1.0L / 3.0L, 18, Form::Bare, "0,333333333333333333"},
        {10.0L / 3.0L, 18, Form::Bare, "3,333333333333333330"},
        {123456789012345678.0L, 2, Form::Bare, "123456789012345678,00"},
        {1e17L, 0, Form::Plain, "100000000000000000"},
        // beyond 18 digits before the separator: exponent notation
        {1e18L, 0, Form::Bare, "1E18"},
        {999999999999999999.5L, 2, Form::Bare, "1E18"},
        {1.5e20L, 2, Form::Signed, "+1,5E20"},
        {-2.25e300L, 2, Form::Bare, "-2,25E300"},
        {std::numeric_limits<long double>::max(), 2, Form::Bare, "1,18973149535723177E4932"},
        // the extremes of the range convert exactly
        {std::numeric_limits<long double>::denorm_min(), 18, Form::Signed, "+0,000000000000000000"},
        {1e-19L, 18, Form::Bare, "0,000000000000000000"},
        {6e-19L, 18, Form::Bare, "0,000000000000000001"},
        {0.000123456789L, 12, Form::Bare, "0,000123456789"},
        // values the analyses never pass still come out as text
        {std::numeric_limits<long double>::infinity(), 2, Form::Signed, "+INF"},
        {-std::numeric_limits<long double>::infinity(), 2, Form::Plain, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), 2, Form::Plain, "NAN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(c.value) << " digits "
                                        << c.digits << " form " << static_cast<int>(c.form));
        EXPECT_EQ(kestirep::format(c.value, c.digits, c.form), c.expected);
    }
}

TEST_F(NumberForms, SeparatorFollowsTheSetting)
{
    kestirep::setDecimalSeparator('.');
    EXPECT_EQ(kestirep::format(0.125L, 2, Form::Bare), "0.13");
    EXPECT_EQ(kestirep::format(1.5e20L, 2, Form::Bare), "1.5E20");
    EXPECT_EQ(kestirep::fixed(-0.006L, 2), "-0.01");
    kestirep::setDecimalSeparator(',');
    EXPECT_EQ(kestirep::fixed(0.125L, 2), "0,13");
    EXPECT_EQ(kestirep::decimalSeparator(), ',');
}

TEST_F(NumberForms, BareEqualsFixedAndSignedAddsOnlyThePlus)
{
    kestirep::setDecimalSeparator(',');
    for (long double v : {0.0L, 0.004L, -0.004L, 17.25L, -3.125L, 1e25L}) {
        const std::string bare = kestirep::fixed(v, 2);
        EXPECT_EQ(kestirep::format(v, 2, Form::Bare), bare);
        EXPECT_EQ(kestirep::format(v, 2, Form::Plain), v == 0 ? "-" : bare);
        EXPECT_EQ(kestirep::format(v, 2, Form::Signed),
                  v == 0 ? "-" : (v > 0 ? "+" + bare : bare));
    }
}

TEST_F(NumberForms, ArrayConvertsTheLeadingElementsOnly)
{
    kestirep::setDecimalSeparator(',');
    const std::vector<long double> values{1.5L, 0.0L, -2.25L, 99.0L};
    std::vector<std::string> cells{"stale", "stale", "stale", "stale", "stale", "stale"};
    kestirep::formatArray(values, 3, 1, Form::Signed, cells);
    EXPECT_EQ(cells, (std::vector<std::string>{"+1,5", "-", "-2,3"}));
}

using kesti::testpages::pack;

TEST(CopyArray, ReadsPackedElementsAndPadsMissingOnesWithZero)
{
    // Ten-byte elements without gaps, as the caller lays them out.
    const KestiExtended packed[3] = {pack(1.25L), pack(-7.0L), pack(1e300L)};
    static_assert(sizeof packed == 30);

    const std::vector<long double> all = kestirep::copyArray(packed, 2, 3);
    EXPECT_EQ(all, (std::vector<long double>{1.25L, -7.0L, 1e300L}));

    // A shorter array than the page needs is never read past its end.
    const std::vector<long double> shorter = kestirep::copyArray(packed, 1, 5);
    EXPECT_EQ(shorter, (std::vector<long double>{1.25L, -7.0L, 0.0L, 0.0L, 0.0L}));

    EXPECT_EQ(kestirep::copyArray(nullptr, 4, 2), (std::vector<long double>{0.0L, 0.0L}));
    EXPECT_EQ(kestirep::copyArray(packed, -1, 2), (std::vector<long double>{0.0L, 0.0L}));
    // The largest last index a caller can pass reads only what the page needs.
    EXPECT_EQ(kestirep::copyArray(packed, INT_MAX, 3), all);
    EXPECT_EQ(kestirep::copyArray(packed, INT_MAX, 0), std::vector<long double>{});
}

TEST(CopyArray, IsAPrivateCopy)
{
    KestiExtended packed[2] = {pack(3.0L), pack(4.0L)};
    const std::vector<long double> copy = kestirep::copyArray(packed, 1, 2);
    packed[0] = pack(100.0L);
    EXPECT_EQ(copy[0], 3.0L);
}

} // namespace
