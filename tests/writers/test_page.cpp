// The one way into the page writer: PageData in, a path or an error code out.
#include "tests/writers/support.h"
#include "writers/page.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using kestirep::PageData;
using kestirep::PageId;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PageWriter : public kesti::testpages::PageFolder {
protected:
    // Builds the input for one page with zeros in its arrays. The page is set before arrayLengths
    // is asked, because the lengths depend on it.
    static PageData data(PageId page)
    {
        PageData d;
        d.page = page;
        d.decimals = 2;
        d.firmName = "F";
        d.periodText = "01.01.2004 - 31.12.2004";
        d.coefPrecision = 3;
        d.percentPrecision = 1;
        for (int n : kestirep::arrayLengths(d))
            d.arrays.emplace_back(size_t(n), 0.0L);
        return d;
    }
};

TEST_F(PageWriter, ArraysOfAnotherLengthReadAsThePagesLengthWithZeros)
{
    for (PageId id : {PageId::P202, PageId::P603, PageId::P703}) {
        PageData exact = data(id);
        ASSERT_FALSE(exact.arrays.empty());
        // One value other than zero, so that the comparison below does not rest on a page of
        // zeros.
        exact.arrays[0][0] = 1234.5L;
        const kestirep::Written first = kestirep::writePage(exact);
        ASSERT_EQ(first.error, 0);
        const std::string want = readFile(first.path);

        PageData odd = exact;
        // Forty elements of 777 are appended, so a read past the page's own length would change
        // the written file. The second array shrinks to one element, and its lost zeros must come
        // back as padding.
        odd.arrays[0].resize(odd.arrays[0].size() + 40, 777.0L);   // beyond the page: never read
        if (odd.arrays.size() > 1)
            odd.arrays[1].resize(1);                               // the rest reads 0
        const kestirep::Written second = kestirep::writePage(odd);
        ASSERT_EQ(second.error, 0);
        EXPECT_EQ(second.path, first.path);
        EXPECT_TRUE(readFile(second.path) == want) << first.path;
    }
}

TEST_F(PageWriter, AWrongCountOfArraysOrAnUnknownPageWritesNothing)
{
    PageData d = data(PageId::P204);
    d.arrays.pop_back();
    EXPECT_EQ(kestirep::writePage(d).error, EINVAL);
    PageData unknown = data(PageId::P202);
    // The id is replaced after data() has filled the arrays for P202, so the page number is what
    // gets refused here, with arrays present.
    unknown.page = static_cast<PageId>(200);
    EXPECT_TRUE(kestirep::arrayLengths(unknown).empty());
    const kestirep::Written w = kestirep::writePage(unknown);
    EXPECT_EQ(w.error, EINVAL);
    EXPECT_TRUE(w.path.empty());
    // Covers the P204 attempt above as well: neither refused call may leave a file.
    EXPECT_TRUE(std::filesystem::is_empty("Temp"));
}

TEST_F(PageWriter, TheDynamicsReadsAsManyPeriodsAsItHasColumns)
{
    PageData d;
    d.page = PageId::P701;
    // Fourteen elements make one period. Three column lines give 3 * 14 = 42 in the first array,
    // while the other two stay at 14.
    EXPECT_EQ(kestirep::arrayLengths(d), (std::vector<int>{14, 14, 14}));   // no text: one column
    d.columns = "2002\n2003\n2004\n";
    EXPECT_EQ(kestirep::arrayLengths(d), (std::vector<int>{42, 14, 14}));
    d.columns.clear();
    for (int i = 0; i < 20; ++i)
        d.columns += std::to_string(1990 + i) + "\n";
    // Twenty lines would ask for 280 elements; the limit of twelve periods gives 168.
    EXPECT_EQ(kestirep::arrayLengths(d)[0], 12 * 14);   // the last twelve at most
}

} // namespace
