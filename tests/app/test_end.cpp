// Posted changes survive every way the program ends.
#include "support.h"

#include "app/mainwindow.h"
#include "app/program.h"
#include "../data/dbtest.h"
#include "../data/heldserver.h"

#include <QAction>
#include <QProcess>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

using namespace kesti;
using namespace kesti::app;
using kesti::test::Messages;

namespace {

// The tests start from a work folder whose settings name the test database and from four BASIS
// rows. Raw reads through a connection of its own, so periods() sees a deletion made by the
// program only once it is committed.
class EndOfProgram : public kesti::test::WorkFolder {
protected:
    void SetUp() override
    {
        WorkFolder::SetUp();
        writeLocalSettings(db_.database);
        test::Raw raw(db_);
        // Four rows leave one to delete on each pass of the first test, which goes from 4 to 3, 2
        // and 1.
        for (int i = 0; i < 4; ++i)
            raw.exec("insert into BASIS (FIRM_NAME) values ('Фирма')");
    }
    // A query that gives no value becomes -1, which no count can equal.
    double periods() { return test::Raw(db_).number("select count(*) from BASIS").value_or(-1); }
};

} // namespace

TEST_F(EndOfProgram, SignalOrWindowCloseEndsTheLoopAndCommitsWhatWasPosted)
{
    const std::pair<const char *, std::function<void(TMAIN *)>> ways[] = {
        {"SIGTERM", [](TMAIN *) { std::raise(SIGTERM); }},
        {"window manager close", [](TMAIN *m) { m->close(); }},
        {"Exit", [](TMAIN *m) { m->action("Exit")->trigger(); }},
    };
    for (const auto &[how, end] : ways) {
        SCOPED_TRACE(how);
        const double before = periods();
        Messages m;
        // Declared before p and so destroyed after it. The callback builds it because it needs the
        // main window.
        std::unique_ptr<EndOfRun> guard;
        auto p = createProgram([&](TMAIN *main) { guard = std::make_unique<EndOfRun>(main); });
        ASSERT_TRUE(p->DB->connected());
        p->MAIN->show();
        // A posted deletion, not yet committed.
        p->DB->BASIS().remove();
        // Still the old count, so a lower one after the loop must come from the ending and not
        // from remove().
        EXPECT_EQ(periods(), before);
        TMAIN *main = p->MAIN.get();
        // The timer makes the ending strike while exec() is running; called directly, it would
        // come before the loop.
        QTimer::singleShot(50, main, [main, e = end] { e(main); });
        QTimer safetyNet;   // ends the loop with a failure if nothing else does
        safetyNet.setSingleShot(true);
        QObject::connect(&safetyNet, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        safetyNet.start(5000);
        // Zero is a normal quit; the safety net would make it 1.
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(p->DB->connected());
        EXPECT_EQ(periods(), before - 1);
    }
}

TEST_F(EndOfProgram, SessionLogoutCommitsAndTheProgramWorksOn)
{
    Messages m;
    auto p = createProgram();
    p->DB->BASIS().remove();
    // Called directly, with no event loop running: 4 rows become 3, while the connection and the
    // dataset stay open.
    p->MAIN->commitForSession();
    EXPECT_EQ(periods(), 3.0);
    EXPECT_TRUE(p->DB->connected());
    EXPECT_EQ(p->DB->BASIS().recordCount(), 3);
}

TEST_F(EndOfProgram, TheRealProgramQuitsNormallyOnSigterm)
{
    const QString kesti = QStringLiteral(KESTI_BIN_DIR "/kesti");
    ASSERT_TRUE(QFileInfo(kesti).isExecutable());
    QProcess proc;
    // The program looks for its settings in its working directory, here the fixture's folder.
    proc.setWorkingDirectory(dir_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    proc.setProcessEnvironment(env);

    proc.start(kesti, {"--quit-when-idle"});
    ASSERT_TRUE(proc.waitForFinished(20000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);

    proc.start(kesti, {});
    ASSERT_TRUE(proc.waitForStarted());
    EXPECT_FALSE(proc.waitForFinished(1500));   // still running
    proc.terminate();                           // SIGTERM
    ASSERT_TRUE(proc.waitForFinished(10000)) << proc.readAllStandardError().toStdString();
    // A process killed by the default action of SIGTERM is reported as CrashExit, so NormalExit
    // shows that the program handled the signal.
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_EQ(periods(), 4.0);
}

// SIGTERM while the first connect waits for a server that never answers,
// and while its failure is shown (the setup dialog's round): the program
// ends at once and normally.
TEST_F(EndOfProgram, TheRealProgramQuitsOnSigtermWhileItConnects)
{
    const QString kesti = QStringLiteral(KESTI_BIN_DIR "/kesti");
    test::HeldServer held;
    ASSERT_NE(held.port(), 0);
    struct Case {
        const char *what;
        ConnectionSettings settings;
    };
    // Mode S attaches to the held port and gets no answer. Mode L names a file that does not
    // exist, so the attach fails and the message opens.
    const Case cases[] = {
        {"during the attach", {QStringLiteral("127.0.0.1/%1").arg(held.port()), "S", "/x.fdb", "SYSDBA", "pw"}},
        {"during the failure message", {"", "L", path("missing.fdb"), "SYSDBA", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeSettingsFile(path("kesti.dat"), c.settings);
        // Taken before the start, so that a rise shows this process has connected.
        const int before = held.accepted();
        QProcess proc;
        proc.setWorkingDirectory(dir_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        proc.setProcessEnvironment(env);
        proc.start(kesti, {});
        ASSERT_TRUE(proc.waitForStarted());
        QElapsedTimer t;
        t.start();
        if (c.settings.mode == "S") {
            while (held.accepted() == before && t.elapsed() < 20000)
                QThread::msleep(10);
            ASSERT_GT(held.accepted(), before);
        } else {
            EXPECT_FALSE(proc.waitForFinished(1500));   // the message waits for the user
        }
        ASSERT_EQ(proc.state(), QProcess::Running);
        proc.terminate();
        // Restarted so that the limit counts from the signal and not from the start of the
        // process.
        t.restart();
        ASSERT_TRUE(proc.waitForFinished(5000)) << proc.readAllStandardError().toStdString();
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0);
    }
}

namespace {

// An X server of its own for a test that needs a message really shown
// (on the offscreen platform none is). Stopped with the object.
class OwnDisplay {
public:
    OwnDisplay()
    {
        x_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp"});
        if (!x_.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && x_.waitForReadyRead(10000))
            number += x_.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~OwnDisplay()
    {
        x_.terminate();
        x_.waitForFinished(5000);
    }
    QString display() const { return display_; }   // empty when there is none

private:
    QProcess x_;
    QString display_;
};

} // namespace

// A first start that cannot make the working folder says why on standard
// error and exits 1: at once where no message can be seen or
// --quit-when-idle is given, and on SIGTERM while its message is shown.
TEST(FirstStart, AFailedFirstStartExitsOneWithItsMessageAndEndsOnSigterm)
{
    const QString kesti = QStringLiteral(KESTI_BIN_DIR "/kesti");
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString home = dir.filePath("file/kesti");   // under a file: never made, even by root
    const QString said = "Не удалось подготовить рабочую папку " + home + ":\nНе удалось создать папку " + home
                         + ": часть пути не является папкой";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTI_HOME", home);

    struct Case {
        const char *what;
        QStringList args;
    } const cases[] = {{"no display", {"--home"}}, {"--quit-when-idle", {"--home", "--quit-when-idle"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(kesti, c.args);
        ASSERT_TRUE(proc.waitForFinished(20000)) << "waits on its message";
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(proc.readAllStandardError()).contains(said));
    }

    const OwnDisplay x;
    if (x.display().isEmpty())
        GTEST_SKIP() << "no Xvfb: the message on a display is not tried";
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display());
    // Built with AddressSanitizer: the X keyboard library reads a reply of
    // the server by strndup past its end, which is none of ours.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":intercept_strndup=0");
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setReadChannel(QProcess::StandardError);
    proc.start(kesti, {"--home"});
    QByteArray err;
    while (!QString::fromUtf8(err).contains(said) && proc.waitForReadyRead(20000))
        err += proc.readAllStandardError();
    ASSERT_TRUE(QString::fromUtf8(err).contains(said)) << err.toStdString();
    EXPECT_FALSE(proc.waitForFinished(1000)) << "the message waits for the user";
    proc.terminate();   // SIGTERM
    ASSERT_TRUE(proc.waitForFinished(10000)) << "SIGTERM ignored while the message is shown";
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1);
}
