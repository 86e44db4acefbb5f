/*
 * Checks the table catalogue by reading it and never changing it, so the tests can run in any
 * order. Some walk tables() from end to end for rules that hold across tables; others look up
 * chosen tables and columns by name. An unknown name makes table() and column() throw, while
 * findTable() and indexOf() answer nullptr and -1.
 */
#include "data/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kesti;

TEST(Catalogue, OpeningOrderAndSources)
{
    const auto &all = tables();
    // Stops the test on a wrong size, because the fixed positions below reach up to 36 and would
    // read past the end of a shorter list.
    ASSERT_EQ(all.size(), 37u);
    EXPECT_EQ(all[0].name, "BASIS");
    EXPECT_EQ(all[1].name, "BALANS");
    EXPECT_EQ(all[6].name, "FORMA2");
    EXPECT_EQ(all[10].name, "FORMA2_OLD");
    EXPECT_EQ(all[11].name, "FORMA3");
    EXPECT_EQ(all[36].name, "FORMA5_6_OLD");
    // The statement tables are the 37 less BASIS, held as pointers into tables(): the front one
    // must be the very object at position 1, not an equal copy.
    EXPECT_EQ(statementTables().size(), 36u);
    EXPECT_EQ(statementTables().front(), &all[1]);

    EXPECT_EQ(table("BASIS").source, "D_BASIS");
    EXPECT_EQ(table("BALANS_OLD").source, "D_BALANS_OLD");
    EXPECT_EQ(table("FORMA2").source, "D_FORMA2");
    // Putting D_ before the table name does not give this source: FORMA2_07 reads D_FORMA_2_07,
    // with one more underscore.
    EXPECT_EQ(table("FORMA2_07").source, "D_FORMA_2_07");
    EXPECT_EQ(table("FORMA5_4_NACHISL").source, "D_FORMA5_4_NACHISL");

    EXPECT_EQ(findTable("NOPE"), nullptr);
    EXPECT_THROW(table("NOPE"), std::out_of_range);
    EXPECT_THROW(table("BALANS").column("S010"), std::out_of_range);
    EXPECT_EQ(table("BALANS").indexOf("S010"), -1);
}

TEST(Catalogue, EveryTableIsWellFormed)
{
    std::set<std::string_view> names;
    for (const Table &t : tables()) {
        SCOPED_TRACE(std::string(t.name));
        EXPECT_TRUE(names.insert(t.name).second);
        ASSERT_FALSE(t.columns.empty());
        EXPECT_EQ(t.columns[0].name, "MAS_ID");
        EXPECT_EQ(t.columns[0].kind, ColumnKind::Key);
        EXPECT_FALSE(t.caption.empty());
        std::set<std::string_view> cols;
        for (const Column &c : t.columns) {
            EXPECT_TRUE(cols.insert(c.name).second) << c.name;
            // The loop must take columns by reference: the position is the address of c less the
            // start of the array, so the third column gives 2, and a copy would give nonsense.
            EXPECT_EQ(t.indexOf(c.name), int(&c - t.columns.data()));
            if (t.set != ColumnSet::Basis && c.kind != ColumnKind::Key) {
                EXPECT_EQ(c.type, ColumnType::Double) << c.name;
            }
            // A line a window offers has a caption (line 040 of form 3 has none).
            if (c.kind == ColumnKind::Entered) {
                // Passes when the caption is filled or the column is S040; the exemption goes by
                // column name alone, whichever table is being checked.
                EXPECT_FALSE(c.caption.empty() && c.name != "S040") << c.name;
            }
        }
    }
}

TEST(Catalogue, MandatoryMasId)
{
    // With 11 names listed, the other 26 of the 37 tables must require MAS_ID, so a new table
    // counts as required until it is listed.
    const std::set<std::string_view> optional = {
        "BASIS", "BALANS_04", "BALANS_07", "BALANS_10", "FORMA2_04", "FORMA2_07",
        "FORMA2_10", "FORMA5_2", "FORMA5_2_OLD", "FORMA5_3", "FORMA5_3_OLD"};
    for (const Table &t : tables())
        EXPECT_EQ(t.masIdRequired, !optional.count(t.name)) << t.name;
}

// Columns that only some tables of a column set have.
TEST(Catalogue, ColumnsOfSomeTablesOnly)
{
    struct Case { std::string_view column; std::set<std::string_view> in; };
    const Case cases[] = {
        {"INDEX", {"FORMA2_04", "FORMA2_07", "FORMA2_10"}},
        {"S295", {"FORMA4"}},
        {"S260", {"FORMA4", "FORMA5_2", "FORMA5_2_VOZN", "FORMA5_2_POG", "FORMA5_2_OLD"}},
        {"SSOM", {"FORMA5_2", "FORMA5_2_OLD"}},
        {"S393", {"FORMA5_3", "FORMA5_3_OLD"}},
        {"S397", {"FORMA5_3", "FORMA5_3_OLD"}},
        {"A1", {"BALANS", "BALANS_OLD", "BALANS_04", "BALANS_07", "BALANS_10"}},
        {"P4", {"BALANS", "BALANS_OLD", "BALANS_04", "BALANS_07", "BALANS_10"}},
    };
    // Checks both ways: 8 columns against 37 tables make 296 comparisons, and a column turning up
    // in an unlisted table fails just as a missing one does.
    for (const Case &c : cases)
        for (const Table &t : tables())
            EXPECT_EQ(t.indexOf(c.column) >= 0, c.in.count(t.name) == 1) << t.name << "." << c.column;
}

TEST(Catalogue, KindsOfLines)
{
    struct Case { std::string_view table, column; ColumnKind kind; };
    using K = ColumnKind;
    const Case cases[] = {
        {"BALANS", "A110", K::Computed},       {"BALANS", "A111", K::Entered},
        {"BALANS", "A114", K::NotOffered},     {"BALANS_10", "A138", K::NotOffered},
        {"BALANS", "P470", K::Entered},        {"BALANS_OLD", "P470", K::NotOffered},
        {"BALANS_OLD", "P475", K::NotOffered}, {"BALANS_04", "P475", K::Entered},
        {"BALANS", "A1", K::Computed},         {"FORMA2_OLD", "S014", K::NotOffered},
        {"FORMA2_04", "INDEX", K::Entered},    {"FORMA3", "S010", K::ComputedEmpty},
        {"FORMA3_OLD", "S079", K::Computed},   {"FORMA3_POST", "S090", K::Entered},
        {"FORMA4", "S010", K::Entered},        {"FORMA4_OSN", "S010", K::NotOffered},
        {"FORMA4_INVEST", "S180", K::Entered}, {"FORMA4_FINANS", "S180", K::NotOffered},
        {"FORMA4_OSN", "S210", K::NotOffered}, {"FORMA4_INVEST", "S220", K::NotOffered},
        {"FORMA4", "S260", K::Computed},       {"FORMA5_1", "S141", K::ComputedEmpty},
        {"FORMA5_2", "S262", K::LeftEmpty},    {"FORMA5_2_POG", "S266", K::NotOffered},
        {"FORMA5_2", "SSOM", K::Entered},      {"FORMA5_3", "S314", K::LeftEmpty},
        {"FORMA5_3_OUT", "S314", K::NotOffered}, {"FORMA5_3", "S394", K::Computed},
        {"FORMA5_3", "S393", K::Entered},      {"FORMA5_3_POST", "S350", K::Computed},
        {"FORMA5_4", "S420", K::Computed},     {"FORMA5_4_OLD", "S460", K::Entered},
        {"FORMA5_6", "SPER", K::Computed},     {"FORMA5_6_OLD", "SPOST", K::Entered},
    };
    // column() throws for an absent name, so a NotOffered line such as A114 is still a column of
    // its table. The kind belongs to table and line together: P470 is Entered in BALANS but
    // NotOffered in BALANS_OLD.
    for (const Case &c : cases)
        EXPECT_EQ(table(c.table).column(c.column).kind, c.kind) << c.table << "." << c.column;

    EXPECT_EQ(table("BALANS").column("A300").caption, "Б А Л А Н С");
    EXPECT_EQ(table("FORMA5_3").column("S313").caption, "из прав \"ноу-хау\"");
    EXPECT_EQ(table("BALANS").column("P4").caption, "Постоянные, или устойчивые пассивы");
    EXPECT_EQ(table("FORMA2_10").column("INDEX").caption, "Индекс инфляции за квартал");
}

TEST(Catalogue, PeriodRecord)
{
    const Table &b = table("BASIS");
    // The size catches an added or dropped column, since only eight of the ten are looked up by
    // name below.
    ASSERT_EQ(b.columns.size(), 10u);
    EXPECT_EQ(b.column("START").type, ColumnType::Date);
    EXPECT_EQ(b.column("FIRM_NAME").type, ColumnType::Text);
    EXPECT_EQ(b.column("FIRM_NAME").length, 100);
    EXPECT_EQ(b.column("ED_IZM").length, 15);
    EXPECT_EQ(b.column("INDEX_INFL").type, ColumnType::Double);
    for (auto n : {"RABOT", "DECIMAL", "R_K", "R_P"})
        EXPECT_EQ(b.column(n).type, ColumnType::Integer) << n;
    EXPECT_EQ(b.column("FIRM_NAME").caption, "Наименование фирмы");
}
