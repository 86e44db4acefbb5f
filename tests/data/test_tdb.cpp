#include "dbtest.h"

#include <QDate>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <map>
#include <optional>
#include <set>

#include "data/schema.h"
#include "data/tdbquery.h"
#include <functional>

using namespace kesti;
using kesti::test::DbTest;
using kesti::test::Raw;
using kesti::test::addPeriod;
using kesti::test::firstEntered;

class Tdb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db.open(params());
    }
    TDB db;
};

TEST_F(Tdb, OpensEveryTableInOrderOnAnEmptyDatabase)
{
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(db.databaseName(), params().database);
    ASSERT_EQ(db.statementTables().size(), 36u);
    const auto defs = statementTables();
    for (size_t i = 0; i < defs.size(); ++i) {
        TTable *t = db.statementTables()[i];
        EXPECT_EQ(&t->def(), defs[i]);
        EXPECT_EQ(t->state(), TTable::State::Browse) << t->def().name;
        EXPECT_TRUE(t->isEmpty());
        EXPECT_EQ(t->recNo(), -1);
        // Empty values read as 0 and "".
        EXPECT_EQ(t->asDouble(1), 0.0);
        EXPECT_FALSE(t->value(1).isValid());
    }
    EXPECT_TRUE(db.BASIS().isEmpty());
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), "");
    EXPECT_EQ(&db.table("FORMA2_04"), db.statementTables()[6]);
    EXPECT_THROW(db.table("NOPE"), std::out_of_range);
}

// A new period gets its MAS_ID from the database; statement rows created
// for it afterwards carry it, and the texts keep their Cyrillic letters.
TEST_F(Tdb, NewPeriodCarriesItsMasIdIntoStatementRows)
{
    const QString firm = QString::fromUtf8("ООО «Ромашка» № 1");
    TTable &b = db.BASIS();
    b.append();
    EXPECT_EQ(b.state(), TTable::State::Insert);
    EXPECT_TRUE(b.isNull(0));
    b.setValue("FIRM_NAME", firm);
    b.setValue("ED_IZM", QString::fromUtf8("тыс. руб."));
    b.setValue("START", QDate(2003, 1, 1));
    b.setValue("END", QDate(2003, 12, 31));
    b.setValue("DECIMAL", 2);
    b.setValue("INDEX_INFL", 1.12);
    b.post();
    db.refresh();

    ASSERT_EQ(b.recordCount(), 1);
    const int id = b.asInt("MAS_ID");
    EXPECT_GT(id, 0);
    EXPECT_EQ(b.asText("FIRM_NAME"), firm);
    EXPECT_EQ(b.value("START").toDate(), QDate(2003, 1, 1));
    EXPECT_EQ(b.value("END").toDate(), QDate(2003, 12, 31));
    EXPECT_EQ(b.asInt("DECIMAL"), 2);
    EXPECT_DOUBLE_EQ(b.asDouble("INDEX_INFL"), 1.12);
    EXPECT_EQ(b.asInt("R_K"), 0);   // left empty

    TTable &bal = db.table("BALANS");
    bal.edit();
    EXPECT_EQ(bal.state(), TTable::State::Insert);
    EXPECT_EQ(bal.asInt("MAS_ID"), id);
    bal.setValue("A111", 1234.5);
    bal.post();
    db.refresh();

    Raw raw(params());
    EXPECT_EQ(raw.count("BALANS", "MAS_ID = " + std::to_string(id)), 1);
    EXPECT_EQ(*raw.number("select A111 from BALANS"), 1234.5);
    // The text went to the database in windows-1251.
    EXPECT_EQ(raw.bytes("select FIRM_NAME from BASIS"), "\xCE\xCE\xCE \xAB\xD0\xEE\xEC\xE0\xF8\xEA\xE0\xBB \xB9 1");
    EXPECT_EQ(db.table("BALANS").asDouble("A111"), 1234.5);
}

TEST_F(Tdb, SwitchingThePeriodSwitchesEveryStatementTable)
{
    const int p1 = addPeriod(db, "first");
    const int p2 = addPeriod(db, "second");
    addPeriod(db, "third, no statements");
    // Period 1 gets a row in every table, period 2 in every other one.
    for (int id : {p1, p2}) {
        ASSERT_TRUE(db.BASIS().locate(id));
        for (size_t i = 0; i < db.statementTables().size(); ++i) {
            if (id == p2 && i % 2)
                continue;
            TTable &t = *db.statementTables()[i];
            t.edit();
            // Closing tables have no entered line: their row is MAS_ID alone.
            if (firstEntered(t.def()) > 0)
                t.setValue(firstEntered(t.def()), double(id * 1000 + int(i)));
            t.post();
        }
    }
    db.refresh();
    EXPECT_EQ(db.BASIS().recNo(), 0);

    for (int round = 0; round < 2; ++round) {
        for (int id : {p1, p2}) {
            ASSERT_TRUE(db.BASIS().locate(id));
            for (size_t i = 0; i < db.statementTables().size(); ++i) {
                TTable &t = *db.statementTables()[i];
                SCOPED_TRACE(std::string(t.def().name) + " of period " + std::to_string(id));
                const int line = firstEntered(t.def());
                if (id == p2 && i % 2) {
                    EXPECT_TRUE(t.isEmpty());
                    EXPECT_EQ(t.asDouble(std::max(line, 1)), 0.0);
                    continue;
                }
                ASSERT_EQ(t.recordCount(), 1);
                EXPECT_EQ(t.asInt("MAS_ID"), id);
                if (line > 0) {
                    EXPECT_EQ(t.asDouble(line), double(id * 1000 + int(i)));
                }
            }
        }
        db.BASIS().moveTo(2);
        for (TTable *t : db.statementTables())
            EXPECT_TRUE(t->isEmpty()) << t->def().name;
    }
    EXPECT_FALSE(db.BASIS().locate(999));
}

TEST_F(Tdb, StartingANewRowAndCancellingLeavesTheDatabaseUnchanged)
{
    const int id = addPeriod(db, "p");
    db.refresh();
    TTable &f = db.table("FORMA2");
    f.edit();
    EXPECT_EQ(f.state(), TTable::State::Insert);
    EXPECT_EQ(f.asInt("MAS_ID"), id);
    f.setValue("S011", 500.0);
    EXPECT_EQ(f.asDouble("S011"), 500.0);
    f.cancel();
    EXPECT_EQ(f.state(), TTable::State::Browse);
    EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(f.asDouble("S011"), 0.0);
    db.refresh();
    EXPECT_TRUE(db.table("FORMA2").isEmpty());
    EXPECT_EQ(Raw(params()).count("FORMA2"), 0);
}

TEST_F(Tdb, EditingAnExistingRowAndCancellingRestoresIt)
{
    addPeriod(db, "p");
    TTable &f = db.table("FORMA4");
    f.edit();
    f.setValue("S020", 10.0);
    f.post();
    f.edit();
    EXPECT_EQ(f.state(), TTable::State::Edit);
    f.setValue("S020", 99.0);
    f.setValue("S030", QVariant());
    f.cancel();
    EXPECT_EQ(f.asDouble("S020"), 10.0);
    f.edit();
    f.setValue("S020", QString(""));   // an emptied field is empty, not 0
    f.post();
    EXPECT_TRUE(f.isNull(f.def().indexOf("S020")));
    db.refresh();
    EXPECT_FALSE(Raw(params()).number("select S020 from FORMA4").has_value());
}

TEST_F(Tdb, DeletingAPeriodLeavesItsStatementRows)
{
    const int keep = addPeriod(db, "keep");
    const int gone = addPeriod(db, "gone");
    ASSERT_TRUE(db.BASIS().locate(gone));
    for (const char *name : {"BALANS", "FORMA5_6"}) {
        TTable &t = db.table(name);
        t.edit();
        t.setValue(firstEntered(t.def()), 7.0);
        t.post();
    }
    db.BASIS().remove();
    EXPECT_EQ(db.BASIS().recordCount(), 1);
    EXPECT_EQ(db.BASIS().asInt("MAS_ID"), keep);
    EXPECT_TRUE(db.table("BALANS").isEmpty());
    db.refresh();

    Raw raw(params());
    EXPECT_EQ(raw.count("BASIS"), 1);
    EXPECT_EQ(raw.count("BALANS", "MAS_ID = " + std::to_string(gone)), 1);
    EXPECT_EQ(raw.count("FORMA5_6", "MAS_ID = " + std::to_string(gone)), 1);
}

TEST_F(Tdb, RemoveOnAnEmptyTableFailsAndChangesNothing)
{
    EXPECT_THROW(db.BASIS().remove(), Error);
    addPeriod(db, "p");
    EXPECT_THROW(db.table("BALANS").remove(), Error);
    EXPECT_EQ(db.BASIS().recordCount(), 1);
}

TEST_F(Tdb, ValueAtReadsAnotherPeriodWithoutMovingOrPosting)
{
    addPeriod(db, "a");
    addPeriod(db, "b");
    db.refresh();
    TTable &b = db.BASIS();
    const int firm = b.def().indexOf("FIRM_NAME");
    b.edit();
    b.setValue("FIRM_NAME", QString("a2"));
    EXPECT_EQ(b.valueAt(1, firm).toString(), "b");
    EXPECT_EQ(b.valueAt(0, firm).toString(), "a");   // stored, not the edit buffer
    EXPECT_FALSE(b.valueAt(2, firm).isValid());
    EXPECT_EQ(b.recNo(), 0);
    EXPECT_TRUE(b.isEditing());
    b.cancel();
    EXPECT_EQ(b.asText("FIRM_NAME"), "a");
}

TEST_F(Tdb, RefreshPutsTheRegisterOnItsFirstPeriod)
{
    const int p1 = addPeriod(db, "a");
    const int p2 = addPeriod(db, "b");
    ASSERT_TRUE(db.BASIS().locate(p2));
    db.refresh();
    EXPECT_EQ(db.BASIS().recNo(), 0);
    EXPECT_EQ(db.BASIS().asInt("MAS_ID"), p1);
    // commit keeps working on the same period.
    ASSERT_TRUE(db.BASIS().locate(p2));
    db.commit();
    EXPECT_EQ(db.BASIS().asInt("MAS_ID"), p2);
}

TEST_F(Tdb, PostedChangesAreCommittedWhenTheProgramEnds)
{
    {
        TDB other;
        other.open(params());
        addPeriod(other, "posted, not committed");
        TTable &t = other.table("FORMA3_OLD");
        t.edit();
        t.setValue("S010", 42.0);
        t.post();
        // A second edit, never posted, is dropped with the tables.
        TTable &u = other.table("FORMA5_6");
        u.edit();
        u.setValue("S610", 3.0);
        // Not visible to anyone else before the commit.
        EXPECT_EQ(Raw(params()).count("BASIS"), 0);
    }
    Raw raw(params());
    EXPECT_EQ(raw.count("BASIS"), 1);
    EXPECT_EQ(*raw.number("select S010 from FORMA3_OLD"), 42.0);
    EXPECT_EQ(raw.count("FORMA5_6"), 0);
}

TEST_F(Tdb, BeforeEditFiresOnThePeriodRecord)
{
    addPeriod(db, "p");
    int fired = 0;
    QObject::connect(&db.BASIS(), &TTable::beforeEdit, [&] {
        EXPECT_EQ(db.BASIS().state(), TTable::State::Browse);
        ++fired;
    });
    db.BASIS().edit();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(db.BASIS().state(), TTable::State::Edit);
    db.BASIS().edit();   // already editing
    EXPECT_EQ(fired, 1);
    db.BASIS().setValue("FIRM_NAME", QString("renamed"));
    db.BASIS().post();
    db.refresh();
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), "renamed");
}

TEST_F(Tdb, SetValueOutsideEditingOrWithABadValueThrows)
{
    addPeriod(db, "p");
    TTable &t = db.table("BALANS");
    EXPECT_THROW(t.setValue("A111", 1.0), Error);
    EXPECT_THROW(t.post(), Error);
    t.edit();
    EXPECT_THROW(t.setValue("A111", QString("abc")), Error);
    EXPECT_THROW(t.setValue("NOPE", 1.0), std::out_of_range);
    db.BASIS().edit();
    EXPECT_THROW(db.BASIS().setValue("START", QString("31.02.2003x")), Error);
    // Texts are cut to the column's length.
    db.BASIS().setValue("ED_IZM", QString(40, QChar(0x0416)));
    EXPECT_EQ(db.BASIS().asText("ED_IZM").size(), 15);
}

// The row check runs before every post, that of a move to another period
// too, and a refusal writes nothing; a post writes only the posted columns
// (never a calculated line, never one left empty), and a row read holds
// only what is stored.
TEST_F(Tdb, RowCheckAndPostedColumns)
{
    std::vector<std::string> checked;
    bool refuse = false;
    db.setRowCheck([&](TTable &t) {
        checked.emplace_back(t.def().name);
        if (refuse)
            throw Error("refused");
    });
    const int first = addPeriod(db, "p");
    Raw raw(params());
    db.commit();
    raw.exec("insert into BALANS (MAS_ID, A114) select MAS_ID, 5 from BASIS");
    db.refresh();

    TTable &bal = db.table("BALANS");
    const int a110 = bal.def().indexOf("A110");
    EXPECT_TRUE(bal.isNull(a110));   // calculated, no column: nothing stored
    checked.clear();
    bal.edit();
    bal.setValue("A111", 1.5);
    EXPECT_TRUE(checked.empty());    // typing is not posting
    refuse = true;
    EXPECT_THROW(bal.post(), Error);
    EXPECT_TRUE(bal.isEditing());
    EXPECT_FALSE(raw.number("select A111 from BALANS").has_value());
    // A move to another period posts the pending edit, checked the same way.
    EXPECT_THROW(addPeriod(db, "q"), Error);   // the new period would post it: refused, no period added
    EXPECT_EQ(db.BASIS().recordCount(), 1);
    refuse = false;
    checked.clear();
    bal.post();
    EXPECT_EQ(checked, std::vector<std::string>{"BALANS"});
    ASSERT_TRUE(db.BASIS().locate(first));
    EXPECT_EQ(bal.asDouble("A111"), 1.5);
    EXPECT_EQ(bal.asDouble("A114"), 5.0);   // not offered, kept

    TTable &f3 = db.table("FORMA3");
    f3.edit();
    f3.setValue("S010", 77.0);   // a calculated line with a column of its own
    f3.post();
    db.refresh();
    EXPECT_EQ(*raw.number("select A114 from BALANS"), 5.0);
    EXPECT_EQ(*raw.number("select A111 from BALANS"), 1.5);
    EXPECT_EQ(raw.count("FORMA3"), 1);
    EXPECT_FALSE(raw.number("select S010 from FORMA3").has_value());
    ASSERT_TRUE(db.BASIS().locate(first));
    EXPECT_TRUE(db.table("FORMA3").isNull(db.table("FORMA3").def().indexOf("S010")));
}

// MAS_ID is mandatory in most statement tables: a row started while no
// period is current fails to post there, and stays in editing.
TEST_F(Tdb, PostWithoutAPeriodFailsWhereMasIdIsMandatory)
{
    ASSERT_TRUE(db.BASIS().isEmpty());
    TTable &bal = db.table("BALANS");
    bal.edit();
    EXPECT_TRUE(bal.isNull(0));
    bal.setValue("A111", 1.0);
    try {
        bal.post();
        FAIL() << "post without MAS_ID succeeded";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("MAS_ID"), std::string::npos) << e.what();
    }
    EXPECT_EQ(bal.state(), TTable::State::Insert);
    EXPECT_EQ(bal.asDouble("A111"), 1.0);
    bal.cancel();

    TTable &q = db.table("BALANS_04");   // may be empty there
    q.edit();
    q.setValue("A111", 2.0);
    q.post();
    EXPECT_TRUE(q.isEmpty());   // belongs to no period
    db.refresh();
    Raw raw(params());
    EXPECT_EQ(raw.count("BALANS"), 0);
    EXPECT_EQ(raw.count("BALANS_04", "MAS_ID is null"), 1);
}

TEST_F(Tdb, OneRowPerPeriodAndTable)
{
    const int id = addPeriod(db, "p");
    db.refresh();
    Raw raw(params());
    raw.exec("insert into FORMA5_6 (MAS_ID, S610) values (" + std::to_string(id) + ", 1)");
    EXPECT_THROW(raw.exec("insert into FORMA5_6 (MAS_ID, S610) values (" + std::to_string(id) + ", 2)"), Error);
    raw.exec("insert into FORMA5_2 (MAS_ID, SSOM) values (" + std::to_string(id) + ", 1)");
    EXPECT_THROW(raw.exec("insert into FORMA5_2 (MAS_ID) values (" + std::to_string(id) + ")"), Error);
    raw.exec("insert into FORMA5_2 (MAS_ID) values (null)");
    raw.exec("insert into FORMA5_2 (MAS_ID) values (null)");
    // BASIS takes a MAS_ID given to it, and assigns one otherwise.
    raw.exec("insert into BASIS (MAS_ID) values (1000)");
    raw.exec("insert into BASIS (FIRM_NAME) values ('x')");
    EXPECT_EQ(raw.count("BASIS", "MAS_ID is null"), 0);
    EXPECT_EQ(raw.count("BASIS", "MAS_ID = 1000"), 1);
}

// Two programs on one file: the second writer of a row fails at once.
TEST_F(Tdb, ConflictingEditsFailFastUnderNowait)
{
    const int id = addPeriod(db, "p");
    db.table("FORMA2").edit();
    db.table("FORMA2").setValue("S011", 1.0);
    db.table("FORMA2").post();
    db.refresh();

    TDB other;
    other.open(params());
    ASSERT_TRUE(other.BASIS().locate(id));
    db.table("FORMA2").edit();
    db.table("FORMA2").setValue("S011", 2.0);
    db.table("FORMA2").post();   // uncommitted in db

    TTable &mine = other.table("FORMA2");
    mine.edit();
    mine.setValue("S011", 3.0);
    const auto t0 = std::chrono::steady_clock::now();
    try {
        mine.post();
        FAIL() << "conflicting post succeeded";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("conflict"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(mine.state(), TTable::State::Edit);
    EXPECT_EQ(mine.asDouble("S011"), 3.0);
    mine.cancel();
    db.refresh();
    EXPECT_EQ(*Raw(params()).number("select S011 from FORMA2"), 2.0);
}

TEST_F(DbTest, OpeningWhatIsNoDatabaseFailsCleanly)
{
    QFile junk(path("junk.fdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(20000, 'x'));
    junk.close();

    QFile empty(path("empty.fdb"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // A Firebird database, but not one of ours.
    const ConnectParams foreign{path("foreign.fdb"), {}, {}};
    fb::Attachment::create(foreign).detach();

    const std::vector<ConnectParams> bad = {
        {path("missing.fdb"), {}, {}},
        {path("junk.fdb"), {}, {}},
        {path("empty.fdb"), {}, {}},
        foreign,
        {QString(""), {}, {}},
        {QString("127.0.0.1/1:/nowhere/x.fdb"), QString("SYSDBA"), QString("x")},
    };
    for (const ConnectParams &p : bad) {
        TDB db;
        EXPECT_THROW(db.open(p), Error) << p.database.toStdString();
        EXPECT_FALSE(db.connected());
        EXPECT_EQ(db.BASIS().state(), TTable::State::Inactive);
    }
    EXPECT_FALSE(QFileInfo::exists(path("missing.fdb")));
    // A failed open leaves the object usable.
    TDB db;
    EXPECT_THROW(db.open(bad[1]), Error);
    db.open(params());
    EXPECT_TRUE(db.connected());
}

TEST_F(DbTest, CreateRefusesAnExistingOrUnusablePath)
{
    const QByteArray before = [&] {
        QFile f(params().database);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_THROW(createDatabase(params()), Error);
    QFile f(params().database);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    const QString noFolder = path("no/such/folder/x.fdb");
    EXPECT_THROW(createDatabase({noFolder, {}, {}}), Error);
    EXPECT_FALSE(QFileInfo::exists(noFolder));
    EXPECT_THROW(createDatabase({dir_.path(), {}, {}}), Error);   // a folder
}

TEST_F(Tdb, CloseCommitsAndReopens)
{
    addPeriod(db, "p");
    int before = 0, connected = 0;
    QObject counting;   // ends the counting with the counters, before the fixture closes db
    QObject::connect(&db, &TDB::beforeDisconnect, &counting, [&] { ++before; });
    db.close();
    EXPECT_EQ(before, 1);
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(db.BASIS().state(), TTable::State::Inactive);
    EXPECT_THROW(db.refresh(), Error);
    QObject::connect(&db, &TDB::afterConnect, &counting, [&] { ++connected; });
    db.open(params());
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(db.BASIS().recordCount(), 1);
}

// A long register is read a slice at a time; deletes and inserts on the
// way must neither skip nor repeat a period.
TEST_F(Tdb, LongRegisterReadsEveryPeriodOnce)
{
    Raw raw(params());
    raw.exec("execute block as declare i integer = 0; begin while (i < 1500) do begin "
             "insert into BASIS (FIRM_NAME, RABOT) values ('p' || :i, :i); i = i + 1; end end");
    db.refresh();
    TTable &b = db.BASIS();
    ASSERT_EQ(b.recordCount(), 1500);
    EXPECT_EQ(b.asInt("RABOT"), 0);

    b.moveTo(70);   // beyond the first slice
    EXPECT_EQ(b.asInt("RABOT"), 70);
    const int gone = b.asInt("MAS_ID");
    b.remove();     // read rows shift, unread ones must not
    EXPECT_EQ(b.recordCount(), 1499);
    EXPECT_EQ(b.asInt("RABOT"), 71);
    ASSERT_TRUE(b.locate(gone + 1000));   // far into the unread part
    EXPECT_EQ(b.asInt("RABOT"), 1070);

    b.moveTo(5);
    const int added = addPeriod(db, "new");
    EXPECT_EQ(b.recordCount(), 1500);
    EXPECT_EQ(b.recNo(), 1499);

    std::set<int> seen;
    for (int i = 0; i < b.recordCount(); ++i) {
        b.moveTo(i);
        EXPECT_TRUE(seen.insert(b.asInt("MAS_ID")).second) << "row " << i;
    }
    EXPECT_EQ(seen.size(), 1500u);
    EXPECT_EQ(seen.count(gone), 0u);
    EXPECT_EQ(seen.count(added), 1u);
    EXPECT_THROW(b.moveTo(1500), std::out_of_range);
}

// Only posted changes are committed: a new period and a statement edit that
// were never posted leave no trace, however the tables are closed; a commit
// that keeps working keeps them in their tables, still not stored.
TEST_F(DbTest, EditsNeverPostedAreDroppedWhenTheTablesClose)
{
    const std::pair<const char *, std::function<void(std::unique_ptr<TDB> &)>> ends[] = {
        {"refresh", [](std::unique_ptr<TDB> &d) { d->refresh(); }},
        {"commit", [](std::unique_ptr<TDB> &d) { d->commit(); }},
        {"close", [](std::unique_ptr<TDB> &d) { d->close(); }},
        {"end of the program", [](std::unique_ptr<TDB> &d) { d.reset(); }},
    };
    int periods = 0;
    for (const bool newPeriod : {false, true})
    for (const auto &[name, end] : ends) {
        auto d = std::make_unique<TDB>();
        d->open(params());
        addPeriod(*d, "posted");
        ++periods;
        if (newPeriod) {
            d->BASIS().append();
        } else {
            TTable &f = d->table("FORMA2");
            f.edit();
            f.setValue("S010", 5.0);
            d->BASIS().edit();
        }
        d->BASIS().setValue("FIRM_NAME", QStringLiteral("never saved"));
        end(d);
        if (d && d->connected()) {
            const bool kept = std::string_view(name) == "commit";
            EXPECT_EQ(d->BASIS().isEditing(), kept) << name;
            EXPECT_EQ(d->table("FORMA2").isEditing(), kept && !newPeriod) << name;
            if (kept)
                EXPECT_EQ(d->BASIS().asText("FIRM_NAME"), QStringLiteral("never saved"));
            d->close();
        }
        Raw raw(params());
        EXPECT_EQ(raw.count("BASIS"), periods) << name;
        EXPECT_EQ(raw.count("BASIS", "FIRM_NAME is null or FIRM_NAME = 'never saved'"), 0) << name;
        EXPECT_EQ(raw.count("FORMA2"), 0) << name;
    }
}

// The query module learns of every new connection, also when the old one
// ended without a word (a connection given up as lost).
TEST_F(DbTest, QueriesWorkAfterEveryReconnect)
{
    TDB db;
    TDBQuery q(db);
    db.open(params());
    const int id = addPeriod(db, "p");
    TTable &f = db.table("FORMA2");
    const std::string line(f.def().columns[size_t(firstEntered(f.def()))].name);
    f.edit();
    f.setValue(line, 7.0);
    f.post();
    db.refresh();
    q.query("FORMA2").openForPeriod(id);
    EXPECT_EQ(q.query("FORMA2").asDouble(line), 7.0);

    int ended = 0;
    QObject::connect(&db, &TDB::disconnected, [&] { ++ended; });
    db.close();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(q.query("FORMA2").isOpen());
    EXPECT_THROW(q.query("FORMA2").openForPeriod(id), Error);
    db.open(params());
    q.query("FORMA2").openForPeriod(id);
    EXPECT_EQ(q.query("FORMA2").asDouble(line), 7.0);

    const int serial = db.connectionSerial();
    db.abandonLost();   // what a lost connection ends in
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(db.connected());
    db.open(params());
    EXPECT_NE(db.connectionSerial(), serial);
    q.query("FORMA2").openForPeriod(id);
    EXPECT_EQ(q.query("FORMA2").asDouble(line), 7.0);
}

// A commit the database refuses (here a rule on commit) leaves the
// connection, the tables and an edit in progress as they were; once the
// cause is gone, closing works.
TEST_F(DbTest, AFailedCloseKeepsTheConnectionAndTheEdits)
{
    {
        fb::Attachment admin = fb::Attachment::attach(params());
        admin.executeScript({"create exception NO_COMMIT 'commit refused'",
                             "create trigger REFUSE_COMMIT on transaction commit as begin "
                             "if (exists(select 1 from BASIS where FIRM_NAME = 'refuse')) then "
                             "exception NO_COMMIT; end"});
        admin.detach();
    }
    TDB db;
    db.open(params());
    addPeriod(db, "refuse");
    TTable &f = db.table("FORMA2");
    const std::string line(f.def().columns[size_t(firstEntered(f.def()))].name);
    f.edit();
    f.setValue(line, 4.0);
    int ended = 0;
    QObject::connect(&db, &TDB::disconnected, [&] { ++ended; });
    try {
        db.close();
        FAIL() << "the commit went through";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("commit refused"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(f.isEditing());
    EXPECT_EQ(f.asDouble(line), 4.0);
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), "refuse");
    EXPECT_THROW(db.refresh(), Error);
    EXPECT_TRUE(db.connected());

    db.BASIS().edit();
    db.BASIS().setValue("FIRM_NAME", QStringLiteral("fine"));
    db.BASIS().post();
    db.close();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Raw(params()).count("BASIS", "FIRM_NAME = 'fine'"), 1);
}

namespace {
// MAS_ID of every period in the order an unordered read returns them, as
// another program sees the database.
std::vector<int> storedOrder(const ConnectParams &p)
{
    fb::Attachment att = fb::Attachment::attach(p);
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Default);
    fb::Statement st;
    st.prepare(att, tra, "select MAS_ID from BASIS");
    st.open(tra);
    std::vector<int> ids;
    while (st.fetch())
        ids.push_back(int(st.out().asInt(0)));
    st.free();
    tra.commit();
    att.detach();
    return ids;
}

int indexOf(const std::vector<int> &ids, int id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : int(it - ids.begin());
}
} // namespace

// Periods added after others were deleted are stored in the freed space,
// among the old ones. Finding a period, adding and deleting ones must not
// read the register up to them, and the grid must still show every period
// once: in the stored order, then the ones added since the opening.
TEST_F(Tdb, LocateAndInsertInALongRegisterKeepTheGridOrder)
{
    db.close();   // an open transaction would keep the deleted rows' space
    Raw raw(params());
    raw.exec("execute block as declare i integer = 0; begin while (i < 1200) do begin "
             "insert into BASIS (FIRM_NAME, RABOT) values ('p' || :i, :i); i = i + 1; end end");
    raw.exec("delete from BASIS where RABOT < 600 and mod(RABOT, 2) = 1");
    raw.count("BASIS");   // the deleted rows are collected, their space freed
    raw.exec("execute block as declare i integer = 0; begin while (i < 200) do begin "
             "insert into BASIS (FIRM_NAME, RABOT) values ('late' || :i, 5000 + :i); i = i + 1; end end");
    const std::vector<int> stored = storedOrder(params());
    ASSERT_EQ(stored.size(), 1100u);
    // The last of them stored before the 500th row (those of the first
    // batch are 1 to 1200).
    int late = 0;
    for (size_t i = 499; i > 1 && !late; --i)
        if (stored[i] > 1200)
            late = stored[i];
    ASSERT_NE(late, 0) << "the late periods were not stored among the old ones";
    db.open(params());

    TTable &b = db.BASIS();
    const auto gridIds = [&] {
        std::vector<int> ids(size_t(b.recordCount()));
        for (int i = b.recordCount() - 1; i >= 0; --i)   // backwards: slices read towards the start
            ids[size_t(i)] = b.valueAt(i, 0).toInt();
        return ids;
    };

    // Found where the stored order puts them, each from a fresh opening.
    for (int at : {indexOf(stored, late), 500, 900, 1099}) {
        db.refresh();
        ASSERT_EQ(b.recordCount(), 1100);
        ASSERT_TRUE(b.locate(stored[size_t(at)])) << at;
        EXPECT_EQ(b.recNo(), at);
        EXPECT_EQ(b.asInt("MAS_ID"), stored[size_t(at)]);
    }
    EXPECT_FALSE(b.locate(999999));

    db.refresh();
    std::vector<int> expected = stored;
    b.moveTo(3);
    const int a = addPeriod(db, "added a");
    expected.push_back(a);
    EXPECT_EQ(b.recNo(), 1100);
    EXPECT_EQ(b.recordCount(), 1101);
    ASSERT_TRUE(b.locate(stored[900]));   // past where the new row may be stored
    EXPECT_EQ(b.recNo(), 900);
    b.moveTo(1);
    const int gone = b.asInt("MAS_ID");
    b.remove();
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(b.asInt("MAS_ID"), expected[1]);
    EXPECT_FALSE(b.locate(gone));
    // Each found from the grid's far side, so that no slice of rows before
    // it answers: the new period is stored among these, in the space freed
    // in the first 600 rows.
    for (size_t i = 700; i-- > 64;) {
        ASSERT_TRUE(b.locate(expected[i]));
        ASSERT_EQ(b.recNo(), int(i)) << expected[i];
    }
    const int c = addPeriod(db, "added c");
    expected.push_back(c);
    ASSERT_TRUE(b.locate(a));
    EXPECT_EQ(b.recNo(), int(expected.size()) - 2);
    ASSERT_TRUE(b.locate(late));
    EXPECT_EQ(b.recNo(), indexOf(expected, late));
    EXPECT_EQ(gridIds(), expected);

    // After the commit the added periods stand where they were stored, and
    // the period worked on stays current.
    ASSERT_TRUE(b.locate(c));
    db.commit();
    const std::vector<int> after = storedOrder(params());
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_LT(indexOf(after, a), 1100) << "the new period was not stored among the old ones";
    EXPECT_EQ(b.asInt("MAS_ID"), c);
    EXPECT_EQ(b.recNo(), indexOf(after, c));
    EXPECT_EQ(gridIds(), after);
}

// A refresh or a commit keeps the grid's keys when no other transaction can
// have changed the register since they were read, and reads them again
// otherwise: another program's insert or delete, also from a transaction
// that began before ours and committed while ours was open, must show.
TEST_F(Tdb, RefreshAndCommitShowEveryChangeWhetherOrNotTheyKeepTheKeys)
{
    db.close();
    Raw raw(params());
    raw.exec("execute block as declare i integer = 0; begin while (i < 300) do begin "
             "insert into BASIS (FIRM_NAME, RABOT) values ('p' || :i, :i); i = i + 1; end end");
    db.open(params());
    TTable &b = db.BASIS();
    const auto gridIds = [&] {
        std::vector<int> ids(size_t(b.recordCount()));
        for (int i = 0; i < b.recordCount(); ++i)
            ids[size_t(i)] = b.valueAt(i, 0).toInt();
        return ids;
    };
    const auto expectStored = [&](const char *after) {
        SCOPED_TRACE(after);
        const std::vector<int> stored = storedOrder(params());
        EXPECT_EQ(b.recordCount(), int(stored.size()));
        EXPECT_EQ(gridIds(), stored);
        return stored;
    };

    // Our own deletes, through refreshes and commits that may keep the
    // keys: nothing else starts a transaction meanwhile.
    std::vector<int> stored = expectStored("opening");
    for (int round = 0; round < 3; ++round) {
        b.moveTo(10 + round);
        b.remove();
        stored.erase(stored.begin() + 10 + round);
        if (round == 1) {
            ASSERT_TRUE(b.locate(stored[200]));
            db.commit();
            EXPECT_EQ(b.asInt("MAS_ID"), stored[200]);
            EXPECT_EQ(b.recNo(), 200);
        } else {
            db.refresh();
            EXPECT_EQ(b.recNo(), 0);
        }
        EXPECT_EQ(gridIds(), stored);
    }
    EXPECT_EQ(expectStored("our deletes"), stored);

    // Another program's insert and delete, committed between two refreshes.
    raw.exec("delete from BASIS where RABOT = 100");
    raw.exec("insert into BASIS (FIRM_NAME, RABOT) values ('other', 1000)");
    db.refresh();
    stored = expectStored("another program's change");
    EXPECT_EQ(stored.size(), 297u);

    // ... and from a transaction already open when ours began. Each case:
    // the change, then a refresh or a commit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"delete from BASIS where RABOT = 150", false},
        {"insert into BASIS (FIRM_NAME, RABOT) values ('other', 1001)", true},
        {"delete from BASIS where RABOT between 20 and 29", true},
    };
    for (const auto &[sql, byCommit] : cases) {
        SCOPED_TRACE(sql);
        fb::Attachment other = fb::Attachment::attach(params());
        fb::Transaction tra;
        tra.start(other, fb::TransactionKind::Snapshot);
        db.refresh();   // ours begins while the other one is open
        const size_t before = size_t(b.recordCount());
        EXPECT_EQ(gridIds().size(), before);
        fb::Statement st;
        st.prepare(other, tra, sql);
        st.execute(tra);
        st.free();
        tra.commit();
        other.detach();
        if (byCommit)
            db.commit();
        else
            db.refresh();
        stored = expectStored("a change from a transaction open before ours");
        EXPECT_NE(stored.size(), before);
    }
}

// Walking through the register reads the detail rows of the periods ahead
// in slices and keeps them: what a period shows must be what is stored,
// also for periods without a row, after a write in the slice, after
// another program's change once a refresh, a commit or a new connection
// has made it visible.
TEST_F(Tdb, DetailRowsReadInSlicesStayTrueThroughWritesRefreshAndReconnect)
{
    db.close();
    Raw raw(params());
    raw.exec("execute block as declare i integer = 0; begin while (i < 300) do begin "
             "insert into BASIS (FIRM_NAME) values ('p' || :i); i = i + 1; end end");
    // BALANS and FORMA2 of every period but each fifth, in other tables none.
    for (const char *name : {"BALANS", "FORMA2"}) {
        const Table &t = kesti::table(name);
        const std::string col = std::string(t.columns[size_t(firstEntered(t))].name);
        raw.exec("insert into " + std::string(name) + " (MAS_ID, " + col + ") select MAS_ID, MAS_ID * 10 from BASIS "
                 "where mod(MAS_ID, 5) <> 0");
    }
    db.open(params());
    TTable &b = db.BASIS();
    TTable &balans = db.table("BALANS");
    const int line = firstEntered(balans.def());
    const auto shows = [&](int masId) -> std::optional<double> {
        EXPECT_EQ(b.asInt("MAS_ID"), masId);
        TTable &forma2 = db.table("FORMA2");   // never written here
        EXPECT_EQ(forma2.isEmpty(), masId % 5 == 0) << masId;
        EXPECT_EQ(forma2.asInt("MAS_ID"), masId % 5 ? masId : 0);
        EXPECT_TRUE(db.table("FORMA3").isEmpty());
        if (balans.isEmpty())
            return std::nullopt;
        EXPECT_EQ(balans.asInt("MAS_ID"), masId);
        return balans.asDouble(line);
    };
    const auto stored = [&](int masId) -> std::optional<double> {
        if (masId % 5 == 0)
            return std::nullopt;
        return masId * 10.0;
    };

    // Forward over slice boundaries, then back, then a jump and a walk.
    for (int row = 0; row < 150; ++row) {
        b.moveTo(row);
        ASSERT_EQ(shows(row + 1), stored(row + 1)) << row;
    }
    for (int row = 149; row >= 0; --row) {
        b.moveTo(row);
        ASSERT_EQ(shows(row + 1), stored(row + 1)) << row;
    }
    ASSERT_TRUE(b.locate(200));
    ASSERT_TRUE(b.locate(201));   // the slice of 201 to 264 is read
    EXPECT_EQ(shows(201), stored(201));

    // A write in one period of the slice: the others and itself stay true,
    // checked before the next write.
    std::map<int, std::optional<double>> written;
    const auto checkAround = [&](int id) {
        for (int m = id - 3; m <= id + 3; ++m) {
            ASSERT_TRUE(b.locate(m));
            EXPECT_EQ(shows(m), written.count(m) ? written[m] : stored(m)) << m;
        }
    };
    ASSERT_TRUE(b.locate(231));
    balans.edit();
    balans.setValue(line, 7.5);
    balans.post();
    written[231] = 7.5;
    checkAround(231);
    ASSERT_TRUE(b.locate(235));   // a period without a row gets one
    EXPECT_FALSE(shows(235));
    balans.edit();
    balans.setValue(line, 8.5);
    balans.post();
    written[235] = 8.5;
    checkAround(235);
    ASSERT_TRUE(b.locate(241));
    balans.remove();
    written[241] = std::nullopt;
    checkAround(241);

    // Another program's changes: seen after a refresh, a commit and a new
    // connection, never from rows kept before.
    const std::string col = std::string(balans.def().columns[size_t(line)].name);
    const auto change = [&](int masId, int value) {
        raw.exec("update BALANS set " + col + " = " + std::to_string(value) + " where MAS_ID = " + std::to_string(masId));
    };
    const auto walkTo = [&](int masId) {   // from the period before: the slice path
        ASSERT_TRUE(b.locate(masId - 1));
        ASSERT_TRUE(b.locate(masId));
    };
    walkTo(250);
    walkTo(251);
    change(252, 1);
    walkTo(252);
    EXPECT_EQ(shows(252), stored(252));   // the transaction's own snapshot
    db.refresh();
    walkTo(252);
    EXPECT_EQ(shows(252), 1.0);
    change(253, 2);
    db.commit();
    walkTo(253);
    EXPECT_EQ(shows(253), 2.0);
    change(254, 3);
    db.close();
    db.open(params());
    walkTo(254);
    EXPECT_EQ(shows(254), 3.0);
}

// A period found by MAS_ID right after an opening, before any grid
// position was asked, and a period added then, must stand where the grid
// puts them once a position is asked.
TEST_F(Tdb, PeriodsFoundOrAddedBeforeTheGridIsReadTakeTheirGridPlaces)
{
    db.close();
    Raw raw(params());
    raw.exec("execute block as declare i integer = 0; begin while (i < 300) do begin "
             "insert into BASIS (FIRM_NAME, RABOT) values ('p' || :i, :i); i = i + 1; end end");
    raw.exec("delete from BASIS where mod(RABOT, 3) = 0");
    raw.count("BASIS");
    raw.exec("insert into BASIS (FIRM_NAME, RABOT) values ('late', 1000)");
    const std::vector<int> stored = storedOrder(params());
    ASSERT_EQ(stored.size(), 201u);
    db.open(params());
    TTable &b = db.BASIS();
    EXPECT_EQ(b.asInt("MAS_ID"), stored[0]);

    const int at = 150;
    ASSERT_TRUE(b.locate(stored[size_t(at)]));
    EXPECT_EQ(b.asInt("MAS_ID"), stored[size_t(at)]);
    EXPECT_EQ(b.recNo(), at);
    EXPECT_FALSE(b.locate(999999));

    db.commit();   // the period kept, its place not read yet
    EXPECT_EQ(b.asInt("MAS_ID"), stored[size_t(at)]);
    const int added = addPeriod(db, "added before the grid was read");
    EXPECT_EQ(b.asInt("MAS_ID"), added);
    EXPECT_EQ(b.recordCount(), 202);
    EXPECT_EQ(b.recNo(), 201);   // last, wherever it was stored
    std::vector<int> grid;
    for (int i = 0; i < b.recordCount(); ++i)
        grid.push_back(b.valueAt(i, 0).toInt());
    std::vector<int> expected = stored;
    expected.push_back(added);
    EXPECT_EQ(grid, expected);

    db.refresh();
    const std::vector<int> after = storedOrder(params());
    ASSERT_EQ(after.size(), 202u);
    ASSERT_TRUE(b.locate(after[10]));
    b.remove();   // the place is asked for by the delete
    EXPECT_EQ(b.recordCount(), 201);
    EXPECT_EQ(b.recNo(), 10);
    EXPECT_EQ(b.asInt("MAS_ID"), after[11]);
}

// A reader of a few tables opens only those, on the period it asks for:
// the rows are those a full opening shows, the tables left out stay closed,
// and moving on still follows in the tables opened.
TEST_F(Tdb, AnOpeningOfSomeTablesOnAGivenPeriod)
{
    const int first = addPeriod(db, "a"), second = addPeriod(db, "b"), third = addPeriod(db, "c");
    db.commit();
    Raw raw(params());
    for (int id : {first, second, third}) {
        raw.exec("insert into FORMA4 (MAS_ID, S010) values (" + std::to_string(id) + ", " + std::to_string(id * 10) + ")");
        raw.exec("insert into BALANS (MAS_ID, A111) values (" + std::to_string(id) + ", 5)");
    }
    db.refresh();

    TDB some;
    some.setOpenStatementTables({"FORMA4", "FORMA3"});
    some.setOpeningPeriod(second);
    some.open(params());
    EXPECT_EQ(some.BASIS().asInt("MAS_ID"), second);
    EXPECT_EQ(some.BASIS().asText("FIRM_NAME"), "b");
    EXPECT_EQ(some.table("FORMA4").asDouble("S010"), second * 10.0);
    EXPECT_TRUE(some.table("FORMA3").isOpen());
    EXPECT_TRUE(some.table("FORMA3").isEmpty());
    EXPECT_FALSE(some.table("BALANS").isOpen());
    EXPECT_FALSE(some.table("BALANS").value("A111").isValid());
    EXPECT_THROW(some.setOpenStatementTables({}), Error);   // only before an opening

    // Its grid position is found when asked, and the next period follows.
    EXPECT_EQ(some.BASIS().recNo(), 1);
    some.BASIS().moveTo(2);
    EXPECT_EQ(some.table("FORMA4").asDouble("S010"), third * 10.0);
    EXPECT_FALSE(some.table("BALANS").isOpen());

    // The period is asked for once: the next opening is on the first again,
    // and a period that is not there leaves the first current.
    some.refresh();
    EXPECT_EQ(some.BASIS().asInt("MAS_ID"), first);
    some.close();
    some.setOpeningPeriod(third + 100);
    some.open(params());
    EXPECT_EQ(some.BASIS().asInt("MAS_ID"), first);
    EXPECT_EQ(some.table("FORMA4").asDouble("S010"), first * 10.0);
}

// A period's rows are read by column name, wherever the database keeps a
// column and whatever columns a newer program added: a later column moved
// forward, one the program does not know between BALANS and the next
// table's fields, and a missing column named.
TEST_F(Tdb, AFirstVisitFindsEachColumnWhereverTheDatabaseKeepsIt)
{
    const int id = addPeriod(db, "moved");
    db.commit();
    const Table &balans = db.table("BALANS").def();
    std::vector<std::string> lines;
    for (int c : schema::storedColumns(balans))
        if (balans.columns[size_t(c)].kind == ColumnKind::Entered && balans.columns[size_t(c)].type == ColumnType::Double)
            lines.push_back(std::string(balans.columns[size_t(c)].name));
    ASSERT_GE(lines.size(), 3u);
    const std::string first = lines.front(), middle = lines[1], last = lines.back();
    db.close();
    {
        Raw raw(params());
        raw.exec("alter table BALANS alter column " + last + " position 2");
        raw.exec("alter table BALANS add LATER_LINE double precision");
        raw.exec("insert into BALANS (MAS_ID, " + first + ", " + last + ", LATER_LINE) values (" + std::to_string(id) +
                 ", 1.5, 2.5, 9)");
        raw.exec("insert into FORMA4 (MAS_ID, S010) values (" + std::to_string(id) + ", 7)");
    }
    TDB some;
    some.setOpeningPeriod(id);
    some.open(params());
    EXPECT_EQ(some.table("BALANS").asDouble(first), 1.5);
    EXPECT_EQ(some.table("BALANS").asDouble(last), 2.5);
    EXPECT_FALSE(some.table("BALANS").value(middle).isValid());
    EXPECT_EQ(some.table("FORMA4").asDouble("S010"), 7.0);
    some.close();
    {
        Raw raw(params());
        raw.exec("alter table FORMA4 drop S010");
    }
    TDB missing;
    missing.setOpeningPeriod(id);
    try {
        missing.open(params());
        ADD_FAILURE() << "opened without FORMA4.S010";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("S010"), std::string::npos) << e.what();
    }
}

// The embedded engine keeps the page cache it is given, not its default.
TEST_F(Tdb, TheEmbeddedEngineKeepsASmallPageCache)
{
    EXPECT_EQ(Raw(params()).number("select MON$PAGE_BUFFERS from MON$DATABASE"), double(fb::kEmbeddedCachePages));
}

namespace {
// The rows of BASIS that the other connections to the database read, by
// the engine's own count.
double registerReadsOfOthers(const ConnectParams &p)
{
    const std::optional<double> reads = Raw(p).number(
        "select sum(r.MON$RECORD_SEQ_READS) from MON$TABLE_STATS t"
        " join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
        " join MON$ATTACHMENTS a on a.MON$STAT_ID = t.MON$STAT_ID"
        " where t.MON$TABLE_NAME = 'BASIS' and a.MON$ATTACHMENT_ID <> current_connection");
    return reads.value_or(-1);
}
} // namespace

// An opening passes over the register once, also when a grid asks for its
// length as the register goes into browsing.
TEST_F(Tdb, AnOpeningReadsTheRegisterOnce)
{
    constexpr int kPeriods = 20;
    for (int i = 0; i < kPeriods; ++i)
        addPeriod(db, QStringLiteral("p%1").arg(i));
    db.close();
    TDB other;
    QObject::connect(&other.BASIS(), &TTable::stateChanged, [&other] {
        if (other.BASIS().isOpen())
            other.BASIS().recordCount();
    });
    other.open(params());
    ASSERT_EQ(other.BASIS().recordCount(), kPeriods);
    const double reads = registerReadsOfOthers(params());
    EXPECT_GE(reads, kPeriods);
    EXPECT_LT(reads, 2 * kPeriods);
}

// The keys read on an attachment before it is opened are the opening's
// grid order, with no second pass, when nothing came between; a period
// added meanwhile makes the opening read them again.
TEST_F(Tdb, KeysReadAheadAreTakenOnlyWhenNothingCameBetween)
{
    constexpr int kPeriods = 20;
    for (int i = 0; i < kPeriods; ++i)
        addPeriod(db, QStringLiteral("p%1").arg(i));
    std::vector<int> order;
    for (int r = 0; r < kPeriods; ++r)
        order.push_back(db.BASIS().valueAt(r, 0).toInt());
    db.close();
    {
        fb::Attachment att = fb::Attachment::attach(params());
        std::optional<RegisterKeys> keys = TDB::readRegisterKeys(att);
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->index.size(), kPeriods);
        EXPECT_TRUE(keys->alone);
        TDB ahead;
        ahead.openAttached(params(), std::move(att), std::move(keys));
        ASSERT_EQ(ahead.BASIS().recordCount(), kPeriods);
        for (int r = 0; r < kPeriods; ++r)
            EXPECT_EQ(ahead.BASIS().valueAt(r, 0).toInt(), order[size_t(r)]) << r;
        EXPECT_LT(registerReadsOfOthers(params()), 2 * kPeriods);
    }
    fb::Attachment att = fb::Attachment::attach(params());
    std::optional<RegisterKeys> keys = TDB::readRegisterKeys(att);
    ASSERT_TRUE(keys);
    Raw(params()).exec("insert into BASIS (FIRM_NAME) values ('later')");
    TDB late;
    late.openAttached(params(), std::move(att), std::move(keys));
    ASSERT_EQ(late.BASIS().recordCount(), kPeriods + 1);
    const int firm = late.BASIS().def().indexOf("FIRM_NAME");
    int shown = 0;
    for (int r = 0; r <= kPeriods; ++r)
        shown += late.BASIS().valueAt(r, firm).toString() == "later";
    EXPECT_EQ(shown, 1);
    late.close();

    // A transaction begun before the keys were read and committed after
    // them, with no number taken between: its period is in the register.
    fb::Attachment writer = fb::Attachment::attach(params());
    fb::Transaction pending;
    pending.start(writer, fb::TransactionKind::Default);
    fb::Statement insert;
    insert.prepare(writer, pending, "insert into BASIS (FIRM_NAME) values ('meanwhile')");
    insert.execute(pending);
    insert.free();
    fb::Attachment reader = fb::Attachment::attach(params());
    std::optional<RegisterKeys> before = TDB::readRegisterKeys(reader);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->alone);
    pending.commit();
    TDB meanwhile;
    meanwhile.openAttached(params(), std::move(reader), std::move(before));
    ASSERT_EQ(meanwhile.BASIS().recordCount(), kPeriods + 2);
    shown = 0;
    for (int r = 0; r < kPeriods + 2; ++r)
        shown += meanwhile.BASIS().valueAt(r, firm).toString() == "meanwhile";
    EXPECT_EQ(shown, 1);
}
