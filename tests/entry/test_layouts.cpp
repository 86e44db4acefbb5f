// The seven entry windows as data, checked against the catalogue: every
// line a window offers is bound where the catalogue says it is typed, and
// the lines that do not apply show the right mark.
#include "entry/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace kesti;

namespace {

std::string key(std::string_view table, std::string_view field)
{
    return std::string(table) + "." + std::string(field);
}

} // namespace

TEST(EntryLayouts, EveryTypedColumnHasExactlyOneEnteredCellAndNothingElseIsTyped)
{
    std::map<std::string, int> entered;
    for (const EntryLayout &l : entryLayouts())
        for (const EntryTab &t : l.pages)
            for (const EntryRow &r : t.rows)
                for (const EntryColumn &c : t.columns) {
                    const EntryCell cell = entryCell(r, c);
                    if (cell.kind == CellKind::Entered || cell.kind == CellKind::Calculated) {
                        const Column &col = cell.table->columns[size_t(cell.column)];
                        EXPECT_EQ(cell.kind == CellKind::Entered, col.kind == ColumnKind::Entered)
                            << l.name << " " << key(c.table, r.field);
                        if (cell.kind == CellKind::Entered)
                            ++entered[key(c.table, r.field)];
                    }
                    if (cell.kind == CellKind::Cross && table(c.table).indexOf(r.field) >= 0) {
                        EXPECT_EQ(table(c.table).column(r.field).kind, ColumnKind::NotOffered);
                    }
                }
    for (const Table *t : statementTables())
        for (const Column &c : t->columns)
            if (c.kind == ColumnKind::Entered) {
                EXPECT_EQ(entered[key(t->name, c.name)], 1) << key(t->name, c.name);
            }
    // The opening balance offers neither line of the reporting year.
    EXPECT_EQ(entered.count("BALANS_OLD.P470"), 0u);
}

TEST(EntryLayouts, EachWindowOpensAndSavesExactlyTheTablesItShows)
{
    ASSERT_EQ(entryLayouts().size(), 7u);
    for (const EntryLayout &l : entryLayouts()) {
        std::set<std::string_view> shown, opened(l.openOrder.begin(), l.openOrder.end());
        for (const EntryTab &t : l.pages)
            for (const EntryColumn &c : t.columns)
                shown.insert(c.table);
        EXPECT_EQ(shown, opened) << l.name;
        EXPECT_EQ(opened.size(), l.openOrder.size()) << l.name;
        for (std::string_view p : l.postOrder)
            EXPECT_TRUE(opened.count(p)) << l.name << " " << p;
        for (std::string_view c : l.calcTables)
            EXPECT_TRUE(opened.count(c)) << l.name << " " << c;
    }
    EXPECT_EQ(entryLayout("TForma_5").openOrder.size(), 18u);
}

TEST(EntryLayouts, CellsThatDoNotApplyAreCrossedOrLeftOutAsEachFormDraws)
{
    struct Case {
        const char *window, *table, *field;
        CellKind kind;
    };
    const Case cases[] = {
        {"TBAL_FORM", "BALANS_OLD", "P470", CellKind::Cross},
        {"TBAL_FORM", "BALANS_OLD", "P475", CellKind::Cross},
        {"TBAL_FORM", "BALANS", "P470", CellKind::Entered},
        {"TBAL_GOD", "BALANS_04", "P475", CellKind::Entered},
        {"TBAL_FORM", "BALANS_OLD", "A300", CellKind::Calculated},
        {"TForma_3", "FORMA3_POST", "S079", CellKind::Calculated},
        {"TForma_3", "FORMA3", "S010", CellKind::Calculated},
        {"TForma_4", "FORMA4", "S010", CellKind::Entered},
        {"TForma_4", "FORMA4_OSN", "S010", CellKind::Cross},
        {"TForma_4", "FORMA4_INVEST", "S180", CellKind::Entered},
        {"TForma_4", "FORMA4_FINANS", "S180", CellKind::Cross},
        {"TForma_4", "FORMA4_OSN", "S260", CellKind::Cross},
        {"TForma_4", "FORMA4", "S260", CellKind::Calculated},
        {"TForma_4", "FORMA4_OSN", "S295", CellKind::Empty},
        {"TForma_5", "FORMA5_3_OLD", "S393", CellKind::Entered},
        {"TForma_5", "FORMA5_3_POST", "S393", CellKind::Empty},
        {"TForma_5", "FORMA5_3", "S394", CellKind::Calculated},
        {"TForma_5", "FORMA5_2_VOZN", "SSOM", CellKind::Empty},
        {"TForma_5", "FORMA5_2", "SSOM", CellKind::Entered},
        {"TForma_5", "FORMA5_6_OLD", "SPER", CellKind::Calculated},
        {"TForma_2_GOD", "FORMA2_10", "INDEX", CellKind::Entered},
    };
    for (const Case &c : cases) {
        bool found = false;
        for (const EntryTab &t : entryLayout(c.window).pages)
            for (const EntryRow &r : t.rows)
                for (const EntryColumn &col : t.columns)
                    if (r.kind == RowKind::Line && r.field == c.field && col.table == c.table) {
                        EXPECT_EQ(entryCell(r, col).kind, c.kind) << c.window << " " << c.table << "." << c.field;
                        found = true;
                    }
        EXPECT_TRUE(found) << c.window << " " << c.table << "." << c.field;
    }
    EXPECT_EQ(entryLayout("TForma_4").cross, "Х");
    EXPECT_EQ(entryLayout("TBAL_FORM").cross, "X");
}
