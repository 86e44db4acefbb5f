// The remote mode against the Firebird server on this machine.
#include "dbtest.h"
#include "server.h"

#include "data/codec.h"
#include "data/tdbquery.h"

#include <chrono>
#include <cstdlib>

using namespace kesti;
using kesti::test::Raw;
using kesti::test::addPeriod;

namespace {

class Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::TestServer fb = test::testServer();
        if (!fb.present())
            GTEST_SKIP() << "KESTI_TEST_FB_HOST, KESTI_TEST_FB_PASSWORD and KESTI_TEST_FB_DIR name the test server";
        file_ = fb.newFile("kesti");
        params_ = fb.params(file_);
        createDatabase(params_);
        created_ = true;
    }
    void TearDown() override
    {
        if (created_)
            fb::Attachment::attach(params_).drop();
    }
    QString file_;
    ConnectParams params_;
    bool created_ = false;
};

} // namespace

TEST_F(Server, PeriodsAndStatementsThroughTheServer)
{
    EXPECT_TRUE(fb::isRemote(params_.database));
    {
        TDB db;
        db.open(params_);
        const int id = addPeriod(db, QString::fromUtf8("АО Сервер"));
        TTable &f = db.table("FORMA2_04");
        f.edit();
        f.setValue("INDEX", 1.05);
        f.post();
        db.refresh();
        ASSERT_EQ(db.BASIS().recordCount(), 1);
        EXPECT_EQ(db.BASIS().asInt("MAS_ID"), id);
        EXPECT_EQ(db.BASIS().asText("FIRM_NAME"), QString::fromUtf8("АО Сервер"));
        EXPECT_EQ(db.table("FORMA2_04").asDouble("INDEX"), 1.05);

        TDBQuery q(db);
        q.query("FORMA2_04").openForPeriod(id);
        EXPECT_EQ(q.query("FORMA2_04").asDouble("INDEX"), 1.05);
    }
    // The same file is not reachable as a local path by this program: the
    // name alone picks the engine.
    EXPECT_FALSE(fb::isRemote(file_));
}

TEST_F(Server, WrongPasswordIsRefused)
{
    TDB db;
    ConnectParams wrong = params_;
    wrong.password = "not-the-password";
    EXPECT_THROW(db.open(wrong), Error);
    EXPECT_FALSE(db.connected());
}

// The server ends the connection under the program: the post fails with
// the database's message and the row stays in editing.
TEST_F(Server, LostConnectionFailsThePost)
{
    TDB db;
    db.open(params_);
    addPeriod(db, "p");
    db.refresh();
    TTable &t = db.table("BALANS");
    t.edit();
    t.setValue("A111", 9.0);

    Raw admin(params_);
    admin.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
    try {
        t.post();
        FAIL() << "post on a lost connection succeeded";
    } catch (const Error &e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(t.state(), TTable::State::Insert);
    EXPECT_EQ(t.asDouble("A111"), 9.0);
    EXPECT_FALSE(db.connected());
    // Further calls fail at once instead of waiting on the dead connection.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(t.post(), Error);
    EXPECT_THROW(db.refresh(), Error);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(admin.count("BALANS"), 0);
    // A new connection works again; ending it does not hang either.
    db.open(params_);
    EXPECT_EQ(db.BASIS().recordCount(), 1);
}

// Lost in the middle of a session, then connected again: the query module
// works on the new connection, and nothing committed is lost.
TEST_F(Server, QueriesAndTablesWorkAfterALostConnection)
{
    TDB db;
    TDBQuery q(db);
    db.open(params_);
    const int id = addPeriod(db, "p");
    db.refresh();   // committed
    q.query("BALANS").openForPeriod(id);
    int ended = 0;
    QObject::connect(&db, &TDB::disconnected, [&] { ++ended; });

    Raw admin(params_);
    admin.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
    // The first request may fail in any way; the next one knows.
    EXPECT_THROW(q.query("BALANS").openForPeriod(id), Error);
    try {
        db.refresh();
        FAIL() << "the lost connection went unnoticed";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Failure::Lost) << e.what();
    }
    EXPECT_FALSE(db.connected());
    db.close();   // gives the lost connection up without waiting
    EXPECT_EQ(ended, 1);
    db.open(params_);
    EXPECT_EQ(db.BASIS().recordCount(), 1);
    q.query("BALANS").openForPeriod(id);
    EXPECT_TRUE(q.query("BALANS").isOpen());
}

// A password with Cyrillic letters travels to the server intact.
TEST_F(Server, CyrillicPasswordConnects)
{
    const std::string user = "KESTI_TEST_CYR";
    const QString password = QString::fromUtf8("пароль-Ё1");
    {
        fb::Attachment admin = fb::Attachment::attach(params_);
        admin.executeScript({"create or alter user " + user + " password '" +
                             cp1251::encode(password) + "'"});
        admin.detach();
    }
    ConnectParams p = params_;
    p.user = QString::fromStdString(user);
    p.password = password;
    EXPECT_NO_THROW(fb::Attachment::attach(p).detach());
    p.password = QString::fromUtf8("пароль-Е1");
    EXPECT_THROW(fb::Attachment::attach(p), Error);

    fb::Attachment admin = fb::Attachment::attach(params_);
    admin.executeScript({"drop user " + user});
    admin.detach();
}
