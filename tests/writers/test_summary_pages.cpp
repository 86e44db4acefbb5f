// The dynamics page built from the texts of its call: one column per
// period text, the change columns only from two periods on, the caller's
// texts escaped, the pictures below the notes.
#include "tests/writers/page_reader.h"
#include "tests/writers/support.h"
#include "writers/pagedefs/pagedefs.h"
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
    const auto three = kestirep::pagedefs::dynamicsPage("2002\n2003\n2004", "2003 (\xe4\xee\xeb\xeb. <&>)", "2003",
                                                        "Images/7-01-1.png\nImages/7-01-2.png");
    EXPECT_TRUE(checkPage(three.def).empty());
    ASSERT_EQ(three.def.tables.size(), 1u);
    const Table &t = three.def.tables[0];
    EXPECT_EQ(t.columns, 6);
    ASSERT_EQ(t.header.size(), 2u);
    EXPECT_EQ(t.header[0][1].text, "2002");
    EXPECT_EQ(t.header[0][3].text, "2004");
    EXPECT_EQ(t.rows.size(), size_t(kDynamicsRows));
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
    arrays[0][kDynamicsRows + 3] = 640;
    arrays[1][3] = 76;
    ASSERT_EQ(writeDescribed(three.def, arrays, 0, "F", "P", "U", 2, 2), "Temp/7-01");
    const std::string page = readBytes("Temp/7-01");
    EXPECT_NE(page.find("<img src=\"Images/7-01-1.png\""), std::string::npos);
    EXPECT_NE(page.find(">640<"), std::string::npos);
    EXPECT_NE(page.find(">+76<"), std::string::npos);

    const auto one = kestirep::pagedefs::dynamicsPage("2004", "", "", "");
    EXPECT_TRUE(checkPage(one.def).empty());
    EXPECT_EQ(one.def.tables[0].columns, 2);
    EXPECT_EQ(one.def.tables[0].header.size(), 1u);
    EXPECT_NE(lineTexts(one.def.tables[0]).find("не менее двух отчетных периодов"), std::string::npos);
}

// Today's codes after the old line numbers: each "стр." of its own form,
// the numbers joined to it by " + " too, only those with a code; a list
// line that is not "F.NNN=CCCC" gives nothing.
TEST(LineCodes, FollowEachNamedLineOfItsForm)
{
    const kestirep::pagedefs::LineCodes codes("1.290=1200\n1.660=1550\n2.010=2110\n1.300=1600\nx.100=1\n1.490=\n"
                                              "1.700=17a0\n");
    struct Case {
        const char *text, *forms, *expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"(стр. 290 / (стр. 610 + 620 + 630 + 660))", "1", "(стр. 290 (1200) / (стр. 610 + 620 + 630 + 660 (1550)))"},
             {"(стр. 010 / средняя стр. 300)", "21", "(стр. 010 (2110) / средняя стр. 300 (1600))"},
             {"(стр. 010 / средняя стр. 300)", "12", "(стр. 010 / средняя стр. 300)"},
             {"стр. 490 - стр. 700 + 290 - 290", "1", "стр. 490 - стр. 700 + 290 (1200) - 290"},
             {"стр. 2900; стр. ; (ф. 2 стр. 010)", "112", "стр. 2900; стр. ; (ф. 2 стр. 010 (2110))"},
             {"без строк", "1", "без строк"},
         })
        EXPECT_EQ(codes.apply(c.text, c.forms), c.expected) << c.text;
    EXPECT_TRUE(kestirep::pagedefs::LineCodes("x.100=1\n").empty());
    EXPECT_EQ(kestirep::pagedefs::LineCodes(nullptr).apply("стр. 290", "1"), "стр. 290");
}

// The conclusion and the checks with codes name them where the pages name a
// line; without codes they are the pages of the exports as they were.
TEST(LineCodes, ConclusionAndChecksPagesCarryThem)
{
    using kestirep::pagedefs::LineCodes;
    const auto texts = [](const PageDef &p) {
        std::string s;
        for (const Table &t : p.tables) {
            for (const Row &r : t.rows)
                s += std::string(r.label) + "\n";
            for (const Line &l : t.lines) {
                s += std::string(l.text) + "\n";
                if (l.codes)
                    for (const CodeText &c : *l.codes)
                        s += std::string(c.text) + "\n";
            }
        }
        return s;
    };
    const LineCodes codes("2.010=2110\n1.300=1600\n1.700=1700\n4.010=4450\n1.260=9999\n");
    const auto conclusion = kestirep::pagedefs::page702(codes);
    EXPECT_NE(texts(conclusion.def).find("(стр. 010 (2110) формы № 2)"), std::string::npos);
    const auto checks = kestirep::pagedefs::page703(codes);
    const std::string c = texts(checks.def);
    EXPECT_NE(c.find("Актив (стр. 300 (1600)) равен пассиву (стр. 700 (1700)) на 01.04"), std::string::npos) << c;
    EXPECT_NE(c.find("(ф. 4, стр. 010 (4450)) равен денежным средствам баланса на начало периода (стр. 260 (9999))"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("(ф. 3, стр. 010) равен стр. 410 баланса"), std::string::npos) << c;
    EXPECT_EQ(texts(kestirep::pagedefs::page702(LineCodes()).def), texts(kestirep::pagedefs::page702()));
    EXPECT_EQ(texts(kestirep::pagedefs::page703(LineCodes()).def), texts(kestirep::pagedefs::page703()));
    EXPECT_TRUE(checkPage(checks.def).empty());
    EXPECT_TRUE(checkPage(conclusion.def).empty());
}
