// The firm's identity row beside the period record: a database made before
// its table gains it at connection, the row goes with its period, and the
// period file carries it.
#include "data/connectioncontroller.h"
#include "data/periodfile.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "tests/data/dbtest.h"

#include <QCoreApplication>
#include <QDate>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

const std::string kIdentity(identityTable().name);

PeriodData periodOf(const QString &firm)
{
    PeriodData d;
    const Table &basis = table("BASIS");
    d.period = {{basis.indexOf("FIRM_NAME"), firm},
                {basis.indexOf("START"), QDate(2024, 1, 1)},
                {basis.indexOf("END"), QDate(2024, 12, 31)}};
    return d;
}

double tableCount(test::Raw &raw, const std::string &name)
{
    return *raw.number("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '" + name + "'");
}

class Identity : public test::DbTest {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_data";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);   // the controller waits in an event loop
        }
        DbTest::SetUp();
    }
    // What the schema made before the identity table: a fresh database
    // without it, and a period an older program stored.
    int makeOlder()
    {
        test::Raw raw(params());
        raw.exec("drop table " + kIdentity);
        raw.exec("insert into BASIS (FIRM_NAME, \"START\", \"END\") values ('Old', '2003-01-01', '2003-12-31')");
        raw.exec("insert into BALANS (MAS_ID, A111) select MAS_ID, 7 from BASIS");
        EXPECT_EQ(tableCount(raw, kIdentity), 0);
        return int(*raw.number("select MAS_ID from BASIS"));
    }
};

TEST_F(Identity, AnOlderDatabaseIsUpgradedAtConnectAndKeepsItsPeriods)
{
    const int old = makeOlder();
    TDB db;
    ConnectionController controller(db);
    const ConnectionOutcome o = controller.open(params());
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    test::Raw raw(params());
    EXPECT_EQ(tableCount(raw, kIdentity), 1);
    ASSERT_TRUE(db.BASIS().locate(old));
    EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), QStringLiteral("Old"));
    EXPECT_EQ(db.table("BALANS").asDouble("A111"), 7);

    // It works again: a period with its identity goes in and comes back.
    PeriodData d = periodOf(QStringLiteral("Новая"));
    setIdentityValue(d, "INN", QStringLiteral("7725123450"));
    setIdentityValue(d, "ORIGIN", QStringLiteral("efiling 5.09"));
    const int added = insertPeriod(*db.attachment(), d);
    const PeriodData back = readPeriod(*db.attachment(), added);
    EXPECT_EQ(identityValue(back, "INN").toString(), QStringLiteral("7725123450"));
    EXPECT_EQ(identityValue(back, "ORIGIN").toString(), QStringLiteral("efiling 5.09"));
    EXPECT_TRUE(identityValue(back, "KPP").isNull());
    // The older period has no identity row and reads without one.
    EXPECT_TRUE(readPeriod(*db.attachment(), old).identity.empty());
    controller.disconnect();

    // Once up to date, nothing more to do.
    fb::Attachment att = fb::Attachment::attach(params());
    EXPECT_TRUE(schema::upgrade(att).empty());
    att.detach();
}

// Another program (an older copy) has the register open while the
// database is brought up to date, and goes on working.
TEST_F(Identity, TheUpgradeRunsBesideAnotherProgramReadingTheRegister)
{
    const int old = makeOlder();
    fb::Attachment other = fb::Attachment::attach(params());
    fb::Transaction reading;
    reading.start(other, fb::TransactionKind::Snapshot);
    fb::Statement st;
    st.prepare(other, reading, "select MAS_ID, FIRM_NAME from BASIS");
    st.open(reading);
    ASSERT_TRUE(st.fetch());
    st.close();

    fb::Attachment att = fb::Attachment::attach(params());
    EXPECT_EQ(schema::upgrade(att), std::vector<std::string>{kIdentity});
    // Another upgrade meanwhile finds nothing left to do.
    fb::Attachment second = fb::Attachment::attach(params());
    EXPECT_TRUE(schema::upgrade(second).empty());
    second.detach();

    // The older program still writes its register as before.
    fb::Statement ins;
    ins.prepare(other, reading, "insert into BASIS (FIRM_NAME) values ('Another')");
    ins.execute(reading);
    ins.free();
    st.free();
    reading.commit();
    other.detach();

    EXPECT_EQ(readPeriod(att, old).rows.size(), 1u);
    att.detach();
    test::Raw raw(params());
    EXPECT_EQ(raw.count("BASIS"), 2);
}

// Deleting a period takes its identity row along, whether the register
// deletes it or an older program that knows nothing of the table.
TEST_F(Identity, DeletingAPeriodDeletesItsIdentityRow)
{
    PeriodData d = periodOf(QStringLiteral("Фирма"));
    setIdentityValue(d, "INN", QStringLiteral("7725123450"));
    const int first = insertPeriod(params(), d);
    const int second = insertPeriod(params(), d);
    test::Raw raw(params());
    ASSERT_EQ(raw.count(kIdentity), 2);

    TDB db;
    db.open(params());
    ASSERT_TRUE(db.BASIS().locate(first));
    db.BASIS().remove();
    db.commit();
    EXPECT_EQ(raw.count(kIdentity, "MAS_ID = " + std::to_string(first)), 0);
    EXPECT_EQ(raw.count(kIdentity, "MAS_ID = " + std::to_string(second)), 1);
    db.close();

    raw.exec("delete from BASIS where MAS_ID = " + std::to_string(second));
    EXPECT_EQ(raw.count(kIdentity), 0);
    // An identity row of no period is refused.
    EXPECT_THROW(raw.exec("insert into " + kIdentity + " (MAS_ID, INN) values (" + std::to_string(second) + ", '1')"),
                 Error);
}

TEST(IdentityFile, TheSectionIsOptionalAndChecked)
{
    const QByteArray base = R"({"period": {"START": "2024-01-01", "END": "2024-12-31"})";

    // Without it: a period file's period.
    const PeriodData plain = parsePeriodFile(base + "}");
    EXPECT_EQ(identityValue(plain, "ORIGIN").toString(), QStringLiteral("file"));
    EXPECT_EQ(plain.identity.size(), 1u);

    const PeriodData full = parsePeriodFile(
        base + R"(, "identity": {"INN": "7725123450", "KPP": "772501001", "OKVED": "46.90", "OKPO": "12345678",
                                  "OKFS": "16", "ORIGIN": "efiling 5.09"}})");
    EXPECT_EQ(identityValue(full, "OKVED").toString(), QStringLiteral("46.90"));
    EXPECT_EQ(identityValue(full, "ORIGIN").toString(), QStringLiteral("efiling 5.09"));
    // And back: the same section, the same values.
    const PeriodData again = parsePeriodFile(periodFileText(full));
    for (const char *c : {"INN", "KPP", "OKVED", "OKPO", "OKFS", "ORIGIN"})
        EXPECT_EQ(identityValue(again, c), identityValue(full, c)) << c;
    EXPECT_EQ(identityValue(parsePeriodFile(base + R"(, "identity": {"ORIGIN": "typed", "INN": null}})"), "ORIGIN"),
              QStringLiteral("typed"));

    struct Case {
        const char *identity;
        const char *fault;
    };
    const Case cases[] = {
        {R"("x")", "identity: ожидается объект"},
        {R"({"MAS_ID": 3})", "identity.MAS_ID: неизвестное поле"},
        {R"({"FIRM_NAME": "a"})", "identity.FIRM_NAME: неизвестное поле"},
        {R"({"INN": 7725123450})", "identity.INN: значение должно быть строкой"},
        {R"({"KPP": "7725010011"})", "identity.KPP: текст длиннее 9 символов"},
        {R"({"ORIGIN": "efiling"})", "identity.ORIGIN: неизвестный источник"},
        {R"({"ORIGIN": "scanned"})", "identity.ORIGIN: неизвестный источник"},
    };
    for (const Case &c : cases) {
        try {
            parsePeriodFile(base + R"(, "identity": )" + c.identity + "}");
            ADD_FAILURE() << c.identity << " was accepted";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.identity << ": " << e.what();
        }
    }
}

// A user who may read and write the tables but not change the structure
// works on an older database as before: the identity is left out until
// its owner connects and brings it up to date.
TEST_F(Identity, AUserWhoMayNotChangeTheStructureWorksOnWithoutIt)
{
    makeOlder();
    {
        test::Raw raw(params());
        for (const Table &t : tables())
            raw.exec("grant all on " + std::string(t.name) + " to PUBLIC");
        raw.exec("grant usage on sequence GEN_BASIS_MAS_ID to PUBLIC");
    }
    ConnectParams clerk = params();
    clerk.user = QStringLiteral("CLERK");
    TDB db;
    db.open(clerk);
    EXPECT_EQ(db.BASIS().recordCount(), 1);
    db.close();
    PeriodData p = periodOf(QStringLiteral("New"));
    p.identity = {{identityTable().indexOf("INN"), QStringLiteral("7701234567")}};
    const int id = insertPeriod(clerk, p);
    EXPECT_TRUE(readPeriod(clerk, id).identity.empty());
    test::Raw raw(params());
    EXPECT_EQ(tableCount(raw, kIdentity), 0);
    EXPECT_EQ(*raw.number("select count(*) from BASIS"), 2);
}

} // namespace
