// A local database file is the embedded engine's alone: kesti-cli never
// connects to an inet address for one, a server port that never answers
// delays nothing local, every wait for a server keeps the time limit, and
// SIGTERM or SIGINT end a command at any moment.
#include "dbtest.h"
#include "netns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>

using namespace kesti;

namespace {

class LocalNetwork : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::Raw(params()).exec("insert into BASIS (FIRM_NAME) values ('Фирма')");
        ASSERT_TRUE(QDir(dir_.path()).mkpath("Temp"));
    }
    QString db() const { return params().database; }
    QList<QStringList> localCommands() const
    {
        return {{"analyses"}, {"list", db()}, {"report", db(), "1", "T2_02", "--workdir", dir_.path()}};
    }
};

struct Ended {
    bool ended = false;
    int status = -1;
    qint64 ms = 0;
};

Ended runInSilentNetwork(const QStringList &args, const QString &limit)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTI_ATTACH_TIMEOUT", limit);
    p.setProcessEnvironment(env);
    test::inSilentNetwork(p);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(KESTI_CLI), args);
    Ended e;
    e.ended = p.waitForFinished(30000);
    e.ms = t.elapsed();
    e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (!e.ended) {
        p.kill();
        p.waitForFinished();
    }
    return e;
}

} // namespace

TEST_F(LocalNetwork, NoCommandOnALocalFileConnectsToTheNetwork)
{
    for (const QStringList &args : localCommands()) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const test::TracedRun r = test::traceConnects(QStringLiteral(KESTI_CLI), args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.inetConnects.isEmpty()) << r.inetConnects.join('\n').toStdString();
    }
}

// With a listener on the server's port that never answers, local commands
// take no longer than without it, and a command for that server gives up
// at the limit.
TEST_F(LocalNetwork, AServerPortThatNeverAnswersDelaysNothingAndTheLimitHolds)
{
    for (const QStringList &args : localCommands()) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Ended e = runInSilentNetwork(args, "2");
        if (e.status == test::kNoPrivateNetwork)
            GTEST_SKIP() << "no network namespace here";
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.status, 0);
        EXPECT_LT(e.ms, 1900);
    }
    const Ended remote = runInSilentNetwork({"list", "127.0.0.1:/x.fdb"}, "2");
    ASSERT_TRUE(remote.ended);
    EXPECT_EQ(remote.status, 1);
    EXPECT_GE(remote.ms, 1900);
    EXPECT_LT(remote.ms, 10000);
}

// Whenever the signal comes (while the client starts, while the attach to
// a server that never answers waits without a limit), the command ends.
TEST(CliSignals, SigtermOrSigintEndsACommandAtAnyMoment)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        for (const int delayMs : {0, 2, 5, 10, 20, 40, 80, 200, 600}) {
            SCOPED_TRACE(testing::Message() << "signal " << sig << " after " << delayMs << " ms");
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KESTI_ATTACH_TIMEOUT", "0");
            p.setProcessEnvironment(env);
            test::inSilentNetwork(p);
            p.start(QStringLiteral(KESTI_CLI), {"list", "127.0.0.1:/x.fdb"});
            ASSERT_TRUE(p.waitForStarted());
            QThread::msleep(delayMs);
            if (p.state() == QProcess::NotRunning && p.exitCode() == test::kNoPrivateNetwork)
                GTEST_SKIP() << "no network namespace here";
            ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
            ::kill(pid_t(p.processId()), sig);
            QElapsedTimer t;
            t.start();
            const bool ended = p.waitForFinished(5000);
            EXPECT_TRUE(ended);
            EXPECT_LT(t.elapsed(), 3000);
            if (!ended) {
                p.kill();
                p.waitForFinished();
            }
        }
    }
}
