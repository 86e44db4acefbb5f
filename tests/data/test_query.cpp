/*
 * Checks the per-period select queries of one TDBQuery: first their SQL and columns, then what
 * they read as edits made through TDB are posted and committed, and lastly their state across a
 * disconnect. The steps build on each other's rows and open state.
 */
#include "dbtest.h"

#include "data/tdbquery.h"

using namespace kesti;
using kesti::test::DbTest;
using kesti::test::Raw;
using kesti::test::addPeriod;

TEST_F(DbTest, QueriesReadAPeriodsStoredColumnsOnly)
{
    TDB db;
    db.open(params());
    TDBQuery q(db);
    ASSERT_EQ(q.queries().size(), 36u);
    // No period is opened yet, so the text holds the number 1; openForPeriod puts the real MAS_ID
    // there.
    EXPECT_EQ(q.query("BALANS").sql(), "select * from BALANS where MAS_ID = 1");
    EXPECT_EQ(q.query("FORMA5_3_OLD").sql(), "select * from FORMA5_3_OLD");
    EXPECT_THROW(q.query("BASIS"), std::out_of_range);

    // Stored columns only, in catalogue order.
    TQuery &bal = q.query("BALANS");
    EXPECT_EQ(bal.field(0).name, "MAS_ID");
    EXPECT_EQ(bal.fieldIndex("A110"), -1);
    EXPECT_GE(bal.fieldIndex("A114"), 0);
    EXPECT_GE(q.query("FORMA3").fieldIndex("S010"), 0);   // column left empty
    EXPECT_EQ(q.query("FORMA3").fieldIndex("S079"), -1);

    const int p1 = addPeriod(db, "one");
    const int p2 = addPeriod(db, "two");
    ASSERT_TRUE(db.BASIS().locate(p1));
    TTable &t = db.table("BALANS");
    t.edit();
    t.setValue("A111", 11.0);
    t.post();
    db.refresh();

    bal.openForPeriod(p1);
    EXPECT_EQ(bal.sql().toStdString(), "select * from BALANS where MAS_ID = " + std::to_string(p1));
    ASSERT_EQ(bal.recordCount(), 1);
    EXPECT_EQ(bal.asDouble("A111"), 11.0);
    EXPECT_EQ(bal.asDouble("A112"), 0.0);
    // A112 was never set: asDouble turns its null into 0.0, so only value() tells it from a stored
    // zero.
    EXPECT_FALSE(bal.value("A112").isValid());
    bal.openForPeriod(p2);
    EXPECT_TRUE(bal.isEmpty());
    EXPECT_EQ(bal.asDouble("A111"), 0.0);
    EXPECT_THROW(bal.asDouble("A110"), std::out_of_range);

    // Its own transaction: it sees what TRANS committed, not what it posted.
    ASSERT_TRUE(db.BASIS().locate(p2));
    t.edit();
    t.setValue("A111", 22.0);
    t.post();
    // bal is still open on p2 from above; closing it makes the next open a new read.
    q.closeAll();
    bal.openForPeriod(p2);
    EXPECT_TRUE(bal.isEmpty());
    db.refresh();
    q.closeAll();
    bal.openForPeriod(p2);
    EXPECT_EQ(bal.asDouble("A111"), 22.0);

    // A reconnect of TDB: the queries follow the new connection.
    db.close();
    EXPECT_FALSE(bal.isOpen());
    EXPECT_THROW(bal.openForPeriod(p1), Error);
    db.open(params());
    // The reference taken before the disconnect still serves, with p1's committed 11.0.
    bal.openForPeriod(p1);
    EXPECT_EQ(bal.asDouble("A111"), 11.0);
}
