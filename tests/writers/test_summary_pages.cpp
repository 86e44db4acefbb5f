// The dynamics page built from the texts of its call: one column per
// period text, the change columns only from two periods on, the caller's
// texts escaped, the pictures below the notes.
#include "tests/writers/page_reader.h"
#include "tests/writers/support.h"
#include "writers/pagedefs/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kestirep::generic;
using kestirep::kDynamicsRows;
using kesti::testpages::readBytes;
using kesti::testpages::taken;

class SummaryPages : public kesti::testpages::PageFolder {};

// Puts each line's text and its source on one row with a bar between them, so a single find can
// prove that a caption belongs to its picture file.
std::string lineTexts(const Table &t)
{
    std::string s;
    for (const Line &l : t.lines)
        s += std::string(l.text) + "|" + std::string(l.source) + "\n";
    return s;
}

} // namespace

TEST_F(SummaryPages, ColumnsNotesAndPicturesFollowTheCall)
{
    // The caller's texts arrive as Windows-1251 bytes; the four escaped ones must come back below
    // as Cyrillic letters, with the markup characters turned into entities.
    const auto three = kestirep::pagedefs::dynamicsPage("2002\n2003\n2004", "2003 (\xe4\xee\xeb\xeb. <&>)", "2003",
                                                        "Images/7-01-1.png\nImages/7-01-2.png");
    EXPECT_TRUE(checkPage(three.def).empty());
    ASSERT_EQ(three.def.tables.size(), 1u);
    const Table &t = three.def.tables[0];
    // One label column, three periods and two change columns make 6. The single period further
    // down gives 1 + 1 = 2, with no change columns.
    EXPECT_EQ(t.columns, 6);
    ASSERT_EQ(t.header.size(), 2u);
    EXPECT_EQ(t.header[0][1].text, "2002");
    EXPECT_EQ(t.header[0][3].text, "2004");
    EXPECT_EQ(t.rows.size(), size_t(kDynamicsRows));
    // The first array holds the values of all three periods, and each change column has an array
    // of its own with one value per row.
    EXPECT_EQ(three.def.arrayLengths, (std::vector<int>{3 * kDynamicsRows, kDynamicsRows, kDynamicsRows}));
    const std::string lines = lineTexts(t);
    EXPECT_NE(lines.find("другой единице измерения: 2003 (долл. &lt;&amp;&gt;)."), std::string::npos) << lines;
    EXPECT_NE(lines.find("(форма № 2), его показатели не рассчитаны: 2003."), std::string::npos) << lines;
    EXPECT_NE(lines.find("Рисунок 2. Итог баланса и капитал и резервы|Images/7-01-2.png"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("не менее двух"), std::string::npos);

    // Written: the second period's value of row 3 sits in its column.
    std::vector<std::vector<long double>> arrays{std::vector<long double>(3 * kDynamicsRows),
                                                 std::vector<long double>(kDynamicsRows),
                                                 std::vector<long double>(kDynamicsRows)};
    // The values lie period after period, so the index is period * kDynamicsRows + row, both
    // counted from zero: here period 1, row 3.
    arrays[0][kDynamicsRows + 3] = 640;
    // The first change array. A rise is printed with its sign, so 76 is looked for as +76, while
    // the plain value 640 has none.
    arrays[1][3] = 76;
    ASSERT_EQ(taken(writePage(three.def, arrays, 0, "F", "P", "U", 2, 2)), "Temp/7-01");
    const std::string page = readBytes("Temp/7-01");
    EXPECT_NE(page.find("<img src=\"Images/7-01-1.png\""), std::string::npos);
    EXPECT_NE(page.find(">640<"), std::string::npos);
    EXPECT_NE(page.find(">+76<"), std::string::npos);

    // A lone period with the other texts empty still has to give a valid page, now with one header
    // row and the note asking for two periods.
    const auto one = kestirep::pagedefs::dynamicsPage("2004", "", "", "");
    EXPECT_TRUE(checkPage(one.def).empty());
    EXPECT_EQ(one.def.tables[0].columns, 2);
    EXPECT_EQ(one.def.tables[0].header.size(), 1u);
    EXPECT_NE(lineTexts(one.def.tables[0]).find("не менее двух отчетных периодов"), std::string::npos);
}
