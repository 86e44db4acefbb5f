// The calculated lines through the real table objects on a database file.
#include "db_support.h"

#include "data/fb.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kesti;
using kesti::test::addPeriod;
using kesti::test::enter;
using kesti::test::TempDatabase;

namespace {

// A line of the current period as the windows and the analyses see it.
double line(TDB &db, const char *table, const char *column)
{
    return lineAmount(db, table, column).toDouble();
}

TEST(TableLines, OwnRowLinesFollowTypingAndReading)
{
    TempDatabase file;
    int period = 0;
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        period = addPeriod(db, "ООО Ромашка");

        TTable &bal = db.table("BALANS");
        bal.edit();
        bal.setValue("A111", 1.23456);
        EXPECT_EQ(line(db, "BALANS", "A110"), 1.2346);   // before any post
        bal.setValue("A112", 2.00004);
        EXPECT_EQ(line(db, "BALANS", "A110"), 3.2346);
        EXPECT_EQ(line(db, "BALANS", "A300"), 3.2346);
        bal.setValue("A261", 10);
        EXPECT_EQ(line(db, "BALANS", "A260"), 10);
        EXPECT_EQ(line(db, "BALANS", "A290"), 10);
        EXPECT_EQ(line(db, "BALANS", "A300"), 13.2346);
        EXPECT_EQ(line(db, "BALANS", "A1"), 10);
        bal.setValue("P410", 1000);
        bal.setValue("P465", -500);
        bal.post();
        EXPECT_EQ(line(db, "BALANS", "P490"), 500);
        EXPECT_TRUE(bal.isNull(bal.def().indexOf("A110")));   // the row holds what is stored only

        // An amount beyond the range: the typed value stays, the check
        // names the line, and the totals cannot be computed.
        bal.edit();
        bal.setValue("A262", 9.3e14);
        try {
            checkLines(db, bal);
            ADD_FAILURE() << "no overflow error";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find("A262"), std::string::npos) << e.what();
        }
        EXPECT_EQ(bal.asDouble("A262"), 9.3e14);
        EXPECT_THROW(line(db, "BALANS", "A260"), Error);
        // Such a row is refused before it is written and stays in editing,
        // also when a move to another period would post it.
        EXPECT_THROW(bal.post(), Error);
        EXPECT_TRUE(bal.isEditing());
        EXPECT_THROW(addPeriod(db, "ООО Другое"), Error);
        EXPECT_TRUE(bal.isEditing());
        EXPECT_EQ(bal.asDouble("A262"), 9.3e14);
        bal.cancel();

        enter(db, "FORMA2_07", {{"S011", 1000}, {"S021", 600}, {"S030", 100}, {"S040", 50},
                                {"S014", 999}, {"INDEX", 1.05}});
        enter(db, "FORMA4", {{"S010", 50}, {"S020", 300}, {"S120", 280}, {"S030", 77}});
        enter(db, "FORMA5_6_OLD", {{"S610", 50}, {"S620", 30}, {"SPOST", 20}});
        db.close();
    }

    // Reading the rows back recomputes every line from the stored ones.
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(file.params());
    ASSERT_TRUE(db.BASIS().locate(period));
    EXPECT_EQ(line(db, "BALANS", "A110"), 3.2346);
    EXPECT_EQ(line(db, "BALANS", "A300"), 13.2346);
    EXPECT_EQ(line(db, "BALANS", "P490"), 500);
    EXPECT_EQ(line(db, "BALANS", "P4"), 500);
    EXPECT_EQ(line(db, "BALANS", "P700"), 500);
    EXPECT_EQ(line(db, "BALANS", "A262"), 0);   // the refused row was not written
    EXPECT_EQ(line(db, "FORMA2_07", "S010"), 1000);
    EXPECT_EQ(line(db, "FORMA2_07", "S190"), 250);
    EXPECT_EQ(line(db, "FORMA4", "S260"), 70);
    EXPECT_EQ(line(db, "FORMA5_6_OLD", "S660"), 80);
    EXPECT_EQ(line(db, "FORMA5_6_OLD", "SPER"), 60);

    // A period without rows shows nothing, and going back shows the lines.
    const int empty = addPeriod(db, "ООО Пусто");
    EXPECT_TRUE(db.table("BALANS").isEmpty());
    EXPECT_EQ(line(db, "BALANS", "A300"), 0);
    ASSERT_TRUE(db.BASIS().locate(period));
    EXPECT_EQ(line(db, "BALANS", "A300"), 13.2346);
    ASSERT_TRUE(db.BASIS().locate(empty));
    EXPECT_EQ(line(db, "FORMA4", "S260"), 0);
}

TEST(TableLines, ClosingTablesFollowCompanionsOnlyWhenRecalculated)
{
    TempDatabase file;
    int period = 0;
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        period = addPeriod(db, "АО Вектор");

        enter(db, "FORMA3_OLD", {{"S010", 100}, {"S080", 7}});
        enter(db, "FORMA3_POST", {{"S010", 20}});
        enter(db, "FORMA3_ISPOL", {{"S010", 5}});
        EXPECT_EQ(line(db, "FORMA3_OLD", "S079"), 100);   // own section total
        EXPECT_EQ(line(db, "FORMA3_OLD", "S080"), 7);

        ASSERT_TRUE(db.table("FORMA3").isEmpty());
        recalculateClosing(db, "FORMA3");   // creates the row
        EXPECT_EQ(db.table("FORMA3").recordCount(), 1);
        EXPECT_EQ(line(db, "FORMA3", "S010"), 115);
        EXPECT_EQ(line(db, "FORMA3", "S079"), 115);
        EXPECT_EQ(line(db, "FORMA3", "S080"), 7);

        // The closing lines are computed from the companions as they are
        // now, typed and not yet posted too (the window shows them on Calc).
        enter(db, "FORMA3_POST", {{"S020", 30}});
        EXPECT_EQ(line(db, "FORMA3", "S020"), 30);
        EXPECT_EQ(line(db, "FORMA3", "S079"), 145);
        TTable &ispol = db.table("FORMA3_ISPOL");
        ispol.edit();
        ispol.setValue("S020", 1);
        EXPECT_EQ(line(db, "FORMA3", "S020"), 29);
        ispol.post();
        recalculateClosing(db, "FORMA3");
        EXPECT_EQ(line(db, "FORMA3", "S079"), 144);

        // Form 5: section 1 with a missing decrease table, section 3 with
        // the memo lines of the closing row itself.
        enter(db, "FORMA5_1_OLD", {{"S110", 1000}});
        enter(db, "FORMA5_1_POL", {{"S110", 400}});
        recalculateClosing(db, "FORMA5_1");
        EXPECT_EQ(line(db, "FORMA5_1", "S110"), 1400);
        enter(db, "FORMA5_1_POG", {{"S110", 300}});
        recalculateClosing(db, "FORMA5_1");
        EXPECT_EQ(line(db, "FORMA5_1", "S110"), 1100);

        TTable &old3 = db.table("FORMA5_3_OLD");
        old3.edit();
        old3.setValue("S311", 10);
        old3.setValue("S371", 5);
        EXPECT_EQ(line(db, "FORMA5_3_OLD", "S310"), 10);   // own subtotal while typing
        EXPECT_EQ(line(db, "FORMA5_3_OLD", "S370"), 0);
        old3.post();
        enter(db, "FORMA5_3_POST", {{"S312", 20}, {"S313", 30}});
        enter(db, "FORMA5_3", {{"S395", 2}, {"S396", 3}});
        EXPECT_EQ(line(db, "FORMA5_3", "S310"), 60);
        EXPECT_EQ(line(db, "FORMA5_3", "S350"), 60);
        EXPECT_EQ(line(db, "FORMA5_3", "S394"), 5);
        EXPECT_EQ(line(db, "FORMA5_3", "S371"), 5);

        EXPECT_THROW(recalculateClosing(db, "FORMA3_OLD"), Error);
        db.close();
    }

    // Nothing calculated was written: without the calculated lines the
    // closing row holds only its MAS_ID and its own memo lines.
    {
        TDB raw;
        raw.open(file.params());
        ASSERT_TRUE(raw.BASIS().locate(period));
        TTable &f3 = raw.table("FORMA3");
        ASSERT_EQ(f3.recordCount(), 1);
        EXPECT_EQ(f3.asInt("MAS_ID"), period);
        EXPECT_TRUE(f3.isNull(f3.def().indexOf("S010")));
        EXPECT_TRUE(f3.isNull(f3.def().indexOf("S020")));
        TTable &f53 = raw.table("FORMA5_3");
        EXPECT_TRUE(f53.isNull(f53.def().indexOf("S311")));
        EXPECT_EQ(f53.asDouble("S395"), 2);
    }

    // Reading the period computes the closing rows from the companions of
    // the same period, whatever the order in which the tables are read.
    TDB db;
    refuseLinesOutOfRange(db);
    db.open(file.params());
    ASSERT_TRUE(db.BASIS().locate(period));
    EXPECT_EQ(line(db, "FORMA3", "S010"), 115);
    EXPECT_EQ(line(db, "FORMA3", "S020"), 29);
    EXPECT_EQ(line(db, "FORMA3", "S079"), 144);
    EXPECT_EQ(line(db, "FORMA5_1", "S110"), 1100);
    EXPECT_EQ(line(db, "FORMA5_3", "S310"), 60);

    // A period whose companions have no rows gives a closing row of zeros.
    addPeriod(db, "АО Ноль");
    EXPECT_FALSE(formHasRow(db, "FORMA5_4"));
    recalculateClosing(db, "FORMA5_4");
    EXPECT_EQ(db.table("FORMA5_4").recordCount(), 1);
    EXPECT_TRUE(formHasRow(db, "FORMA5_4"));
    EXPECT_EQ(line(db, "FORMA5_4", "S430"), 0);

    // A closing row whose companions overflow is refused before it goes
    // into editing.
    enter(db, "FORMA3_OLD", {{"S010", 9e14}});
    enter(db, "FORMA3_POST", {{"S010", 9e14}});
    EXPECT_THROW(recalculateClosing(db, "FORMA3"), AmountRangeError);
    EXPECT_FALSE(db.table("FORMA3").isEditing());
    EXPECT_TRUE(db.table("FORMA3").isEmpty());
}


// Figures written by another tool that the totals cannot hold: the
// database still opens, the entered lines read back, the failure is told.
TEST(TableLines, AStoredRowBeyondTheRangeDoesNotKeepTheDatabaseFromOpening)
{
    TempDatabase file;
    int period = 0;
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        period = addPeriod(db, "ООО Ромашка");
        enter(db, "BALANS", {{"A261", 10}});
        db.close();
    }
    {
        fb::Attachment att = fb::Attachment::attach(file.params());
        att.executeScript({"update BALANS set A262 = 9.3e14, A263 = 9.3e14"});
        att.detach();
    }
    TDB db;
    refuseLinesOutOfRange(db);
    QObject context;
    QStringList failed;
    reportUncomputedRows(db, &context, [&](const QString &m) { failed << m; });
    ASSERT_NO_THROW(db.open(file.params()));
    ASSERT_TRUE(db.BASIS().locate(period));
    ASSERT_GE(failed.size(), 1);
    EXPECT_NE(failed.front().indexOf("BALANS"), -1);
    EXPECT_EQ(db.table("BALANS").asDouble("A261"), 10);
    EXPECT_EQ(db.table("BALANS").asDouble("A262"), 9.3e14);
    EXPECT_TRUE(db.table("FORMA2").isEmpty());   // the other tables followed the period
}

} // namespace
