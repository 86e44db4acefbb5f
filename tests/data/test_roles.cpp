// Roles on a real server with real users: who may read, write and grant,
// the refusals in Russian, an older database given the roles by its owner,
// and who saved what, recorded by the database itself.
#include "data/access.h"
#include "data/catalogue.h"
#include "data/connection.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "data/schema.h"
#include "tests/data/cli.h"
#include "tests/data/server.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace kesti {
namespace {

class Roles : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = test::testServer();
        if (!server_.present())
            GTEST_SKIP() << "no test server (KESTI_TEST_FB_HOST, KESTI_TEST_FB_DIR, KESTI_TEST_FB_PASSWORD)";
        file_ = server_.newFile(QStringLiteral("roles"));
        createDatabase(server_.params(file_));
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
        for (const char *who : {"A", "R", "N"})
            users_.push_back(QStringLiteral("KT_%1_%2").arg(QLatin1String(who), tag));
        owner_ = ownerAttach();
        std::vector<std::string> sql;
        for (const QString &u : users_)
            sql.push_back("CREATE USER " + u.toStdString() + " PASSWORD 'pw" + u.right(3).toStdString() + "'");
        owner_.executeScript(sql);
        made_ = true;
    }
    void TearDown() override
    {
        if (!made_)
            return;
        std::vector<std::string> sql;
        for (const QString &u : users_)
            sql.push_back("DROP USER " + u.toStdString());
        try {
            owner_.executeScript(sql);
            owner_.drop();
        } catch (const Error &) {
        }
    }

    fb::Attachment ownerAttach() { return fb::Attachment::attach(server_.params(file_)); }
    ConnectParams as(int user) const
    {
        return {server_.host + ":" + file_, users_[size_t(user)], "pw" + users_[size_t(user)].right(3)};
    }
    access::Session ownerSession() { return access::sessionOf(owner_); }
    PeriodData period() const
    {
        QFile f(QStringLiteral(KESTI_DEMO_DIR "/period.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return parsePeriodFile(f.readAll());
    }
    static std::map<std::string, QVariant> auditOf(fb::Attachment &att, int masId)
    {
        fb::Transaction tra;
        tra.start(att, fb::TransactionKind::Default);
        std::map<std::string, QVariant> out;
        for (const auto &[col, v] : readAudit(att, tra, masId))
            out[std::string(auditTable().columns[size_t(col)].name)] = v;
        tra.commit();
        return out;
    }

    int auditRows(int masId)
    {
        fb::Transaction tra;
        tra.start(owner_, fb::TransactionKind::Default);
        fb::Statement st;
        st.prepare(owner_, tra, "select count(*) from BASIS_AUDIT where MAS_ID = " + std::to_string(masId));
        st.open(tra);
        const int n = st.fetch() ? int(st.out().asInt(0)) : -1;
        st.free();
        tra.commit();
        return n;
    }

    test::TestServer server_;
    QString file_;
    std::vector<QString> users_;   // analyst, reader, none
    fb::Attachment owner_;
    bool made_ = false;
};

TEST_F(Roles, EachUserWorksWithThePartTheOwnerGaveAndNoMore)
{
    const access::Session owner = ownerSession();
    EXPECT_EQ(owner.part, access::Part::Owner);
    access::grant(owner_, owner, users_[0].toLower(), access::Part::Analyst);   // a plain name as SQL reads it
    access::grant(owner_, owner, users_[1], access::Part::Reader);
    const std::vector<access::Member> members = access::members(owner_);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].user, users_[0]);
    EXPECT_EQ(members[0].part, access::Part::Analyst);
    EXPECT_EQ(members[1].part, access::Part::Reader);

    // The analyst writes, and the database records who.
    ConnectParams a = as(0);
    access::Session sa;
    fb::Attachment analyst = access::attach(a, sa);
    EXPECT_EQ(sa.part, access::Part::Analyst);
    EXPECT_EQ(a.role.toStdString(), access::kAnalystRole);
    const int masId = insertPeriod(analyst, period());
    // ... and may not grant.
    try {
        access::grant(analyst, sa, users_[2], access::Part::Reader);
        ADD_FAILURE() << "an analyst granted";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Failure::Permission);
        EXPECT_NE(std::string(e.what()).find("владелец"), std::string::npos) << e.what();
    }

    // The reader reads (the second attach takes the reader's role) and
    // writes nothing: the engine's refusal is said in Russian.
    ConnectParams r = as(1);
    access::Session sr;
    fb::Attachment reader = access::attach(r, sr);
    EXPECT_EQ(sr.part, access::Part::Reader);
    EXPECT_EQ(r.role.toStdString(), access::kReaderRole);
    EXPECT_EQ(readPeriod(reader, masId).rows.size(), period().rows.size());
    try {
        insertPeriod(reader, period());
        ADD_FAILURE() << "a reader wrote";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Failure::Permission);
        // The first thing the insert needs: the register's numbering.
        EXPECT_EQ(std::string(e.what()).rfind("Недостаточно прав: пользователю не разрешено использование (USAGE) "
                                               "генератора GEN_BASIS_MAS_ID.", 0),
                  0u)
            << e.what();
    }

    // A user without a part is refused at the connection, by name.
    ConnectParams n = as(2);
    access::Session sn;
    try {
        access::attach(n, sn);
        ADD_FAILURE() << "a user without rights connected";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Failure::Permission);
        const std::string text = e.what();
        EXPECT_NE(text.find("«" + users_[2].toStdString() + "»"), std::string::npos) << text;
        EXPECT_NE(text.find(file_.toStdString()), std::string::npos) << text;
    }

    // Taken away, the analyst's part is gone at the next connection.
    analyst.detach();
    access::revoke(owner_, owner, users_[0]);
    ConnectParams again = as(0);
    EXPECT_THROW(access::attach(again, sa), Error);
    EXPECT_EQ(access::members(owner_).size(), 1u);
}

TEST_F(Roles, TheAuditIsTheDatabasesOwnAndFollowsEverySave)
{
    access::grant(owner_, ownerSession(), users_[0], access::Part::Analyst);
    ConnectParams a = as(0);
    access::Session sa;
    fb::Attachment analyst = access::attach(a, sa);
    const int masId = insertPeriod(analyst, period());
    auto audit = auditOf(owner_, masId);
    EXPECT_EQ(audit["CREATED_BY"].toString(), users_[0]);
    EXPECT_EQ(audit["SAVED_BY"].toString(), users_[0]);
    const QDateTime created = audit["CREATED_AT"].toDateTime();
    ASSERT_TRUE(created.isValid());
    // The import's tables are told by the period's own row.
    EXPECT_EQ(auditRows(masId), 1);

    // Nobody but the triggers writes it: not even an analyst.
    try {
        analyst.executeScript({"update BASIS_AUDIT set SAVED_BY = 'SOMEBODY'"});
        ADD_FAILURE() << "the audit was written by hand";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Failure::Permission) << e.what();
    }

    // A save of one form by another user (the owner here) is the last save;
    // the maker stays.
    owner_.executeScript({"update FORMA2 set S011 = 9100 where MAS_ID = " + std::to_string(masId)});
    audit = auditOf(owner_, masId);
    EXPECT_EQ(audit["CREATED_BY"].toString(), users_[0]);
    EXPECT_EQ(audit["CREATED_AT"].toDateTime(), created);
    EXPECT_EQ(audit["SAVED_BY"].toString(), QStringLiteral("SYSDBA"));
    EXPECT_GE(audit["SAVED_AT"].toDateTime(), created);
    EXPECT_EQ(auditRows(masId), 2);

    // The export carries it; an import takes it as checked and records its own.
    PeriodData data = readPeriod(analyst, masId);
    ASSERT_EQ(data.audit.size(), 4u);
    const PeriodData back = parsePeriodFile(periodFileText(data));
    EXPECT_EQ(back.audit.size(), 4u);
    const int copy = insertPeriod(owner_, back);
    EXPECT_EQ(auditOf(owner_, copy)["CREATED_BY"].toString(), QStringLiteral("SYSDBA"));

    // Deleting the period deletes its audit, whoever deletes it.
    analyst.executeScript({"delete from BASIS where MAS_ID = " + std::to_string(masId)});
    EXPECT_TRUE(auditOf(owner_, masId).empty());
}

TEST_F(Roles, AnOlderDatabaseGetsTheRolesOnceFromItsOwnerAlone)
{
    // As a database made before the roles and the audit.
    std::vector<std::string> strip = {"DROP ROLE KESTI_ANALYST", "DROP ROLE KESTI_READER"};
    for (const Table &t : tables())
        strip.push_back("DROP TRIGGER " + fb::quoteName(std::string(t.name) + "_AUDIT"));
    strip.push_back("DROP TABLE BASIS_AUDIT");
    owner_.executeScript(strip);
    // Rights on the tables themselves, as an administrator may have given.
    owner_.executeScript({"GRANT SELECT ON BASIS TO USER " + users_[1].toStdString()});
    ASSERT_FALSE(access::rolesComplete(owner_));

    // A user who may not change it works on without: nothing is added.
    ConnectParams r = as(1);
    access::Session sr;
    fb::Attachment reader = access::attach(r, sr);
    EXPECT_EQ(sr.part, access::Part::Reader);
    EXPECT_TRUE(r.role.isEmpty());
    EXPECT_FALSE(schema::hasTable(owner_, auditTable()));
    reader.detach();

    // The owner's connection adds everything in one go.
    ConnectParams o = server_.params(file_);
    access::Session so;
    fb::Attachment again = access::attach(o, so);
    EXPECT_EQ(so.part, access::Part::Owner);
    EXPECT_TRUE(access::rolesComplete(again));
    EXPECT_TRUE(schema::hasTable(again, auditTable()));
    EXPECT_TRUE(access::roleStatements(again, {}).empty());   // nothing left to grant
    const int masId = insertPeriod(again, period());
    EXPECT_EQ(auditOf(again, masId)["CREATED_BY"].toString(), QStringLiteral("SYSDBA"));
}

// kesti-cli: grant and revoke by the owner; a reader's import refused with
// exit 1 and the rights it lacks; a stranger's grant refused.
TEST_F(Roles, CommandLineGrantsRevokesAndRefuses)
{
    const QString db = server_.host + ":" + file_;
    auto run = [&](int user, const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ISC_USER", user < 0 ? QStringLiteral("SYSDBA") : users_[size_t(user)]);
        env.insert("ISC_PASSWORD", user < 0 ? server_.password : "pw" + users_[size_t(user)].right(3));
        return test::runProcess(QStringLiteral(KESTI_CLI), args, QString(), env);
    };
    const QString demo = QStringLiteral(KESTI_DEMO_DIR "/period.json");
    EXPECT_EQ(run(-1, {"grant", db, users_[0], "analyst"}).status, 0);
    EXPECT_EQ(run(-1, {"grant", db, users_[1], "reader"}).status, 0);
    EXPECT_EQ(run(-1, {"grant", db, users_[1], "owner"}).status, 2);

    const test::ProcessRun imported = run(0, {"import", db, demo});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    const QString masId = QString::fromUtf8(imported.out).trimmed();
    const test::ProcessRun exported = run(1, {"export", db, masId, "--audit"});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(("\"CREATED_BY\": \"" + users_[0] + "\"").toUtf8())) << exported.out.toStdString();
    EXPECT_FALSE(run(1, {"export", db, masId}).out.contains("\"audit\""));

    for (const QStringList &writes : {QStringList{"import", db, demo},
                                      QStringList{"convert", db, masId, "--unit", "$ долл.", "--start", "30",
                                                  "--end", "31"}}) {
        const test::ProcessRun refused = run(1, writes);
        EXPECT_EQ(refused.status, 1) << writes.join(' ').toStdString();
        const QString err = QString::fromUtf8(refused.err);
        EXPECT_TRUE(err.contains("только на чтение") && err.contains("INSERT, UPDATE") && err.contains(users_[1]))
            << err.toStdString();
    }
    // A backup is the owner's; a new database on the server the administrator's.
    const QString copy = server_.newFile(QStringLiteral("roles-copy")) + QStringLiteral(".fbk");
    const test::ProcessRun backup = run(1, {"backup", db, copy});
    EXPECT_EQ(backup.status, 1);
    EXPECT_TRUE(QString::fromUtf8(backup.err).contains("только владелец базы данных или администратор сервера"))
        << backup.err.toStdString();
    ASSERT_EQ(run(-1, {"backup", db, copy}).status, 0);
    const test::ProcessRun restore = run(1, {"restore", copy, server_.host + ":" + server_.newFile("roles-restored")});
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(QString::fromUtf8(restore.err).contains("не разрешено создание (CREATE) базы данных"))
        << restore.err.toStdString();
    QFile::remove(copy);   // the server's file, in the shared test folder

    const test::ProcessRun stranger = run(0, {"grant", db, users_[2], "reader"});
    EXPECT_EQ(stranger.status, 1);
    EXPECT_TRUE(QString::fromUtf8(stranger.err).contains("дает только ее владелец")) << stranger.err.toStdString();

    EXPECT_EQ(run(-1, {"revoke", db, users_[1]}).status, 0);
    const test::ProcessRun gone = run(1, {"list", db});
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(QString::fromUtf8(gone.err).contains("не предоставлены права")) << gone.err.toStdString();
}

} // namespace
} // namespace kesti
