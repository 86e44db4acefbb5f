// The connection life cycle without any window: what a connect reports,
// an attach that does not answer, an older file's password.
#include "dbtest.h"
#include "server.h"
#include "heldfile.h"
#include "heldserver.h"
#include "fulldisk.h"

#include "data/connectioncontroller.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace kesti;

namespace {

const QString kBad = QStringLiteral("Файл базы данных поврежден или отсутствует!");

class Controller : public test::DbTest {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_data";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);   // lives as long as the tests
        }
        DbTest::SetUp();
        settings_ = path("kesti.dat");
    }
    void writeSettings(const QString &mode, const QString &server, const QString &database,
                       const QString &password = QString())
    {
        writeSettingsFile(settings_, {server, mode, database, "SYSDBA", password});
    }
    QString settings_;
};

TEST_F(Controller, ConnectsAndSaysWhyItCouldNot)
{
    TDB db;
    ConnectionController c(db);
    QList<bool> changes;
    QObject::connect(&c, &ConnectionController::connectedChanged, [&](bool on) { changes << on; });

    ConnectionOutcome o = c.connect(settings_);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.noSettings);

    writeSettings("L", "", path("missing.fdb"));
    o = c.connect(settings_);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.kind, Failure::MissingFile);
    const QString text = ConnectionController::connectFailureText(o);
    EXPECT_TRUE(text.startsWith(kBad + "\nФайл базы данных не найден.")) << text.toStdString();

    writeSettings("L", "", params().database);
    o = c.connect(settings_);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(db.BASIS().isOpen());
    EXPECT_TRUE(c.disconnect().ok);
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}

// Another program (an engine with this program's own lock folder) holds
// the file: the reason says it is in use.
TEST_F(Controller, ASecondProgramOnTheSameFileIsToldItIsInUse)
{
    TDB probe;   // starts the engine, which names the lock folder
    probe.open(params());
    probe.close();
    const QByteArray lockFolder = qgetenv("FIREBIRD_LOCK");
    ASSERT_FALSE(lockFolder.isEmpty());

    test::HeldByIsql other(params().database, QString::fromLocal8Bit(lockFolder));
    ASSERT_TRUE(other.attached()) << other.output();

    TDB db;
    ConnectionController c(db);
    writeSettings("L", "", params().database);
    const ConnectionOutcome o = c.connect(settings_);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.kind, Failure::InUse) << o.message.toStdString();
    EXPECT_TRUE(o.message.startsWith("Файл базы данных занят другой программой")) << o.message.toStdString();
    ASSERT_TRUE(other.release());
    EXPECT_TRUE(c.connect(settings_).ok);
}

// An attach begun before the controller (the program's start) is the
// connect's when it is for the database the file names; when the file names
// another by then, it is ended first and the connect goes there. A server
// or no file begins nothing.
TEST_F(Controller, AnAttachBegunAheadIsTakenOnlyForItsDatabase)
{
    writeSettings("L", "", params().database);
    {
        TDB db;
        ConnectionController c(db);
        c.takeAttachAhead(ConnectionController::attachAhead(settings_));
        const ConnectionOutcome o = c.connect(settings_);
        ASSERT_TRUE(o.ok) << o.message.toStdString();
        EXPECT_EQ(db.databaseName(), params().database);
        EXPECT_TRUE(db.BASIS().isOpen());
        EXPECT_TRUE(c.disconnect().ok);
    }
    const ConnectParams other{path("other.fdb"), "SYSDBA", ""};
    createDatabase(other);
    TDB db;
    ConnectionController c(db);
    c.takeAttachAhead(ConnectionController::attachAhead(settings_));
    writeSettings("L", "", other.database);
    const ConnectionOutcome o = c.connect(settings_);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(db.databaseName(), other.database);

    // The first file is free: another program opens it.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", QString::fromLocal8Bit(qgetenv("FIREBIRD_LOCK")));
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", params().database});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("select 'attached' from rdb$database;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(10000));
    EXPECT_TRUE(isql.readAll().contains("attached"));

    writeSettings("R", "127.0.0.1", "/var/lib/kesti/kesti.fdb");
    EXPECT_EQ(ConnectionController::attachAhead(settings_), nullptr);
    EXPECT_EQ(ConnectionController::attachAhead(path("none.dat")), nullptr);
}

// A server that takes the connection and never answers: the user is asked
// after the set time and may give up; the window's thread never blocks.
TEST_F(Controller, AnAttachThatDoesNotAnswerIsReportedWithAWayToQuit)
{
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    TDB db;
    ConnectionController c(db);
    writeSettings("S", QStringLiteral("127.0.0.1/%1").arg(silent.port()), "/x.fdb", "pw");
    int asked = 0;
    QElapsedTimer clock;
    qint64 askedAt = -1;
    c.setSlowAttach(std::chrono::milliseconds(300), [&] {
        ++asked;
        askedAt = clock.elapsed();
        return true;   // quit
    });
    clock.start();
    const ConnectionOutcome o = c.connect(settings_);
    EXPECT_TRUE(o.abandoned);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(asked, 1);
    EXPECT_GE(askedAt, 300);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(ConnectionController::attachPending());
    EXPECT_FALSE(db.connected());
    // The server goes away: the attach left behind ends by itself.
    silent.close();
    for (int i = 0; i < 500 && ConnectionController::attachPending(); ++i)
        QThread::msleep(20);
    EXPECT_FALSE(ConnectionController::attachPending());

    // Waiting on instead of quitting connects once the answer comes.
    writeSettings("L", "", params().database);
    c.setSlowAttach(std::chrono::milliseconds(0), [&] { return false; });
    EXPECT_TRUE(c.connect(settings_).ok);
}

// The question about a slow attach is on the screen when the attach
// answers after all: it is taken back by itself, and the connect ends as
// the answer says: connected when the server relays to a real one,
// failed with the client's reason when the server goes away.
TEST_F(Controller, AnAnswerWhileTheQuestionIsShownTakesItBack)
{
    const QString host = qEnvironmentVariable("KESTI_TEST_FB_HOST");
    const QString password = qEnvironmentVariable("KESTI_TEST_FB_PASSWORD");
    const QString folder = qEnvironmentVariable("KESTI_TEST_FB_DIR");
    const bool server = !host.isEmpty() && !password.isEmpty() && !folder.isEmpty();
    ConnectParams real;
    if (server) {
        real = {host + ":" + folder + QStringLiteral("/controller-%1-%2.fdb")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(QRandomGenerator::global()->generate()),
                "SYSDBA", password};
        createDatabase(real);
    }
    struct Case {
        const char *what;
        bool answers;   // relayed to the real server, or shut
    };
    for (const Case c : {Case{"the server goes away", false}, Case{"the server answers", true}}) {
        SCOPED_TRACE(c.what);
        if (c.answers && !server)
            continue;   // no real server to relay to here
        test::HeldServer held(c.answers ? 3050 : 0);
        ASSERT_NE(held.port(), 0);
        const QString path = c.answers ? real.database.mid(real.database.indexOf(':') + 1) : QStringLiteral("/x.fdb");
        writeSettings("S", QStringLiteral("127.0.0.1/%1").arg(held.port()), path, password.isEmpty() ? "pw" : password);
        TDB db;
        ConnectionController c2(db);
        bool withdrawn = false;
        int asked = 0;
        QEventLoop question;   // stands for the modal question
        c2.setSlowAttach(
            std::chrono::milliseconds(200),
            [&] {
                ++asked;
                EXPECT_EQ(held.accepted(), 1);
                c.answers ? held.release() : held.shut();
                QTimer::singleShot(20000, &question, [&] { question.exit(1); });
                EXPECT_EQ(question.exec(), 0) << "the question was never taken back";
                return !withdrawn;   // quits unless taken back
            },
            [&] {
                withdrawn = true;
                question.exit(0);
            });
        const ConnectionOutcome o = c2.connect(settings_);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(withdrawn);
        EXPECT_FALSE(o.abandoned);
        EXPECT_EQ(o.ok, c.answers) << o.message.toStdString();
        EXPECT_EQ(db.connected(), c.answers);
        if (c.answers) {
            EXPECT_TRUE(db.BASIS().isOpen());
            EXPECT_TRUE(c2.disconnect().ok);
        } else {
            EXPECT_FALSE(o.message.isEmpty());   // the client's own reason
            EXPECT_TRUE(o.error != nullptr);
        }
    }
    if (server)
        fb::Attachment::attach(real).drop();
}

// An older file with a password in it: once connected, the password is
// handed over and the file is written again without it.
TEST_F(Controller, AnOlderFilesPasswordLeavesTheFile)
{
    TDB db;
    ConnectionController c(db);
    writeSettings("L", "", params().database, "old-secret");
    QString kept;
    c.setPasswordSource([](const QString &, const ConnectionSettings &s, bool) { return s.password; });
    c.setPasswordKeeper([&](const QString &, const QString &password, bool remote) {
        EXPECT_FALSE(remote);
        kept = password;
        return true;
    });
    ASSERT_TRUE(c.connect(settings_).ok);
    EXPECT_EQ(kept, "old-secret");
    const std::optional<ConnectionSettings> after = readSettingsFile(settings_);
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->password.isEmpty());
    EXPECT_EQ(after->path, params().database);
}

// The same on a full disk: the file is kept whole, password and all, the
// connection stands, and the outcome says why the file was not rewritten.
TEST_F(Controller, AFullDiskKeepsTheOlderFileWhole)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("kesti.dat");
    const ConnectionSettings old{"", "L", params().database, "SYSDBA", "old-secret"};
    test::FullDisk disk(folder.path(), [&] { writeSettingsFile(file, old); });
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (the database needs its own writes)";
    TDB db;
    ConnectionController c(db);
    c.setPasswordSource([](const QString &, const ConnectionSettings &s, bool) { return s.password; });
    c.setPasswordKeeper([](const QString &, const QString &, bool) { return true; });
    const ConnectionOutcome o = c.connect(file);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(o.warning.contains("на диске не осталось места")) << o.warning.toStdString();
    const std::optional<ConnectionSettings> after = readSettingsFile(file);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->password, "old-secret");
    EXPECT_EQ(after->path, params().database);
    EXPECT_TRUE(c.disconnect().ok);
}

} // namespace
