// kesti-cli on a database server that takes the connection and never
// answers: every command that opens a database gives up after the limit
// and says so; SIGTERM ends it at once.
#include "heldserver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(CliOpen, ADatabaseThatNeverAnswersIsReportedAfterTheLimit)
{
    // One listener serves all the commands in turn; it never answers, so the path in db need not
    // exist.
    kesti::test::HeldServer held;
    ASSERT_NE(held.port(), 0);
    const QString db = QStringLiteral("127.0.0.1/%1:/x.fdb").arg(held.port());
    const QStringList commands[] = {
        {"list", db},
        {"show", db, "1", "BALANS"},
        {"export", db, "1"},
        {"report", db, "1", "T2_02"},
        {"convert", db, "1", "--unit", "USD", "--start", "2", "--end", "3"},
        {"create-db", db},
        {"backup", db, "/x.fbk"},
        {"restore", "/x.fbk", db},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sets the limit to 1 s for the child process alone; the message checked below quotes the
        // same figure.
        env.insert("KESTI_ATTACH_TIMEOUT", "1");
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(KESTI_CLI), args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        // The lower bound shows that the command waited rather than failing at once; 900 ms leaves
        // some slack below the 1 s limit.
        EXPECT_GE(t.elapsed(), 900);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains("Сервер базы данных не отвечает.\nНет ответа за 1 с")) << err.toStdString();
    }
    // Eight commands must make eight connections: one that failed before dialling would leave the
    // count short, and one that tried twice would raise it.
    EXPECT_EQ(held.accepted(), int(std::size(commands)));
}

TEST(CliOpen, SigtermEndsACommandWaitingForTheServer)
{
    kesti::test::HeldServer held;
    ASSERT_NE(held.port(), 0);
    QProcess p;
    p.start(QStringLiteral(KESTI_CLI), {"list", QStringLiteral("127.0.0.1/%1:/x.fdb").arg(held.port())});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    // The signal must arrive while the command waits for the server, so this holds back until the
    // connection is taken. It also stops after 20 s or when the process ends, and the two
    // assertions below catch those cases.
    while (held.accepted() == 0 && t.elapsed() < 20000 && p.state() == QProcess::Running)
        QThread::msleep(10);
    ASSERT_EQ(held.accepted(), 1);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    p.terminate();
    t.restart();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);   // ended by the signal, not by the limit
}

} // namespace
