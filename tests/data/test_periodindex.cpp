// The pieces of the table objects that need no database: the grid order of
// the periods and the rows kept beside the current one.
#include "data/periodindex.h"
#include "data/slicecache.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kesti;

TEST(PeriodIndex, KeysKeepTheirGridOrderThroughDeletesAndAppends)
{
    PeriodIndex ix;
    for (PeriodIndex::Key k : {40u, 10u, 30u, 20u})
        ix.append(k);
    ASSERT_EQ(ix.size(), 4);
    EXPECT_EQ(ix.find(30), 2);
    ix.erase(1);                        // the gap closes, the order stays
    EXPECT_EQ(ix.at(1), 30u);
    EXPECT_EQ(ix.find(10), -1);
    EXPECT_EQ(ix.append(5), 3);         // a new period goes last, whatever its key
    EXPECT_EQ(ix.find(5), 3);
    EXPECT_EQ(ix.find(20), 2);
    EXPECT_THROW(ix.erase(4), std::out_of_range);
    EXPECT_THROW(ix.at(-1), std::out_of_range);
    ix.clear();
    EXPECT_TRUE(ix.empty());
    EXPECT_EQ(ix.find(5), -1);
}

TEST(PeriodIndex, KeyBytesRoundTripAndOtherSizesAreRefused)
{
    const std::string bytes("\x00\x81\x01\x00\x00\x00\xff\x7f", 8);
    const PeriodIndex::Key k = PeriodIndex::keyOf(bytes);
    EXPECT_EQ(PeriodIndex::bytesOf(k), bytes);
    EXPECT_NE(PeriodIndex::keyOf(std::string(8, '\0')), k);
    EXPECT_THROW(PeriodIndex::keyOf(std::string(16, 'x')), std::invalid_argument);
    EXPECT_THROW(PeriodIndex::keyOf(""), std::invalid_argument);
}

namespace {
Row rowOf(double v)
{
    Row r;
    r.clear(2);
    r.num[1] = v;
    r.null[1] = 0;
    return r;
}
} // namespace

TEST(SliceCache, RowCacheKeepsTheNewestUpToItsCapacity)
{
    RowCache c(3);
    for (std::uint64_t k = 1; k <= 5; ++k)
        c.put(k, rowOf(double(k)));
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c.find(1), nullptr);
    EXPECT_EQ(c.find(2), nullptr);
    ASSERT_NE(c.find(5), nullptr);
    EXPECT_EQ(c.find(5)->num[1], 5.0);
    c.put(4, rowOf(44));                // replaced, not kept twice
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c.find(4)->num[1], 44.0);
    // A row replaced keeps its age: the oldest still goes first.
    c.clear();
    for (std::uint64_t k = 1; k <= 3; ++k)
        c.put(k, rowOf(double(k)));
    c.put(1, rowOf(11));
    c.put(4, rowOf(4));
    EXPECT_EQ(c.find(1), nullptr);
    for (std::uint64_t k : {2, 3, 4})
        EXPECT_NE(c.find(k), nullptr) << k;
    c.clear();
    EXPECT_EQ(c.find(6), nullptr);
}

TEST(SliceCache, ADetailSliceKnowsWhichPeriodsHaveNoRow)
{
    DetailSlice s;
    EXPECT_FALSE(s.covers(1));
    s.reset(10, 73);
    s.put(12, rowOf(12));
    s.put(80, rowOf(80));               // outside the range: not kept
    EXPECT_TRUE(s.covers(10));
    EXPECT_TRUE(s.covers(73));
    EXPECT_FALSE(s.covers(9));
    EXPECT_FALSE(s.covers(74));
    ASSERT_NE(s.find(12), nullptr);
    EXPECT_EQ(s.find(12)->num[1], 12.0);
    EXPECT_EQ(s.find(11), nullptr);     // covered, no row
    EXPECT_EQ(s.size(), 1u);
    s.reset(100, 163);                  // a new slice replaces the old one
    EXPECT_EQ(s.find(12), nullptr);
    EXPECT_FALSE(s.covers(12));
    s.clear();
    EXPECT_FALSE(s.covers(100));
}
