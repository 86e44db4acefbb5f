// The program's start on a local file touches no network, is not slowed
// by a server port that never answers, and SIGTERM or SIGINT end the
// program at any moment of it.
#include "support.h"

#include "../data/netns.h"

#include <QProcess>
#include <QThread>
#include <csignal>

using namespace kesti;

namespace {

class StartNetwork : public test::WorkFolder {
protected:
    QProcessEnvironment offscreen() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    const QString kesti = QStringLiteral(KESTI_BIN_DIR "/kesti");
};

} // namespace

TEST_F(StartNetwork, ALocalStartConnectsToNoInetAddressAndNoSilentPortDelaysIt)
{
    writeLocalSettings(db_.database);
    const test::TracedRun traced = test::traceConnects(kesti, {"--quit-when-idle"}, dir_.path(), offscreen());
    ASSERT_EQ(traced.status, 0) << traced.err.toStdString();
    EXPECT_TRUE(traced.inetConnects.isEmpty()) << traced.inetConnects.join('\n').toStdString();

    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.setProcessEnvironment(offscreen());
    test::inSilentNetwork(p);
    p.start(kesti, {"--quit-when-idle"});
    const bool ended = p.waitForFinished(20000);
    if (ended && p.exitCode() == test::kNoPrivateNetwork)
        GTEST_SKIP() << "no network namespace here";
    EXPECT_TRUE(ended) << "the start waited on the silent port";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    if (!ended)
        p.kill(), p.waitForFinished();
}

// The settings name the server that never answers (the first connect
// waits for good); the signal comes at every moment of the start.
TEST_F(StartNetwork, SigtermOrSigintEndsTheProgramAtAnyMomentOfItsStart)
{
    writeSettingsFile(path("kesti.dat"), {"127.0.0.1", "S", "/x.fdb", "SYSDBA", "pw"});
    for (const int sig : {SIGTERM, SIGINT}) {
        for (const int delayMs : {0, 5, 20, 50, 100, 200, 400, 800}) {
            SCOPED_TRACE(testing::Message() << "signal " << sig << " after " << delayMs << " ms");
            QProcess p;
            p.setWorkingDirectory(dir_.path());
            p.setProcessEnvironment(offscreen());
            test::inSilentNetwork(p);
            p.start(kesti, {});
            ASSERT_TRUE(p.waitForStarted());
            QThread::msleep(delayMs);
            if (p.state() == QProcess::NotRunning && p.exitCode() == test::kNoPrivateNetwork)
                GTEST_SKIP() << "no network namespace here";
            ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
            ::kill(pid_t(p.processId()), sig);
            QElapsedTimer t;
            t.start();
            const bool ended = p.waitForFinished(8000);
            EXPECT_TRUE(ended);
            EXPECT_LT(t.elapsed(), 5000);
            if (!ended)
                p.kill(), p.waitForFinished();
        }
    }
}
