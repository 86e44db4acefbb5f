// Every process has a lock table of its own, so in no server mode of the
// engine may two processes have one database file open: the program holds
// its file alone, another program (isql, kesti-cli) is refused while it
// runs, the program is refused while another holds the file, and a holder
// that was killed leaves nothing held. Each mode runs with an engine root
// of its own (FIREBIRD) whose firebird.conf sets it.
#include "support.h"

#include "data/engine.h"
#include "data/fb.h"
#include "../data/cli.h"
#include "../data/dbtest.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace kesti;

namespace {

const QString kInUse = QStringLiteral("Файл базы данных занят другой программой.");

class ServerModes : public test::WorkFolder {
protected:
    void SetUp() override
    {
        WorkFolder::SetUp();
        writeLocalSettings(db_.database);
        test::Raw(db_).exec("insert into BASIS (FIRM_NAME) values ('Фирма')");
        ASSERT_TRUE(QDir(dir_.path()).mkpath("locks"));
    }
    // A copy of the engine's root in which only firebird.conf differs:
    // links to its parts, but a copy of the character sets (the engine
    // takes no linked module for them).
    QString engineRoot(const QString &mode)
    {
        const QString from = QString::fromLocal8Bit(engine::master()->getConfigManager()->getRootDirectory());
        const QString root = path("root-" + mode);
        EXPECT_TRUE(QDir().mkpath(root + "/intl"));
        for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (entry.fileName() != "firebird.conf" && entry.fileName() != "intl")
                QFile::link(entry.absoluteFilePath(), root + "/" + entry.fileName());
        for (const QFileInfo &entry : QDir(from + "/intl").entryInfoList(QDir::Files))
            EXPECT_TRUE(QFile::copy(entry.absoluteFilePath(), root + "/intl/" + entry.fileName()));
        QFile in(from + "/firebird.conf"), out(root + "/firebird.conf");
        EXPECT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.readAll() + "\nServerMode = " + mode.toLatin1() + "\n");
        return root;
    }
    QProcessEnvironment environment(const QString &root) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", root);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ISC_USER", "SYSDBA");
        // The other program's lock table: its own, never the machine's.
        env.insert("FIREBIRD_LOCK", path("locks"));
        return env;
    }
    bool holdsTheFile(qint64 pid) const
    {
        const QString file = QFileInfo(db_.database).canonicalFilePath();
        QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::System | QDir::Files);
        while (fds.hasNext())
            if (QFileInfo(fds.next()).symLinkTarget() == file)
                return true;
        return false;
    }
    test::ProcessRun cli(const QStringList &args, const QProcessEnvironment &env)
    {
        return test::runProcess(QStringLiteral(KESTI_BIN_DIR "/kesti-cli"), args, QString(), env);
    }
};

} // namespace

TEST_F(ServerModes, NoTwoProcessesHaveOneFileInAnyMode)
{
    for (const QString mode : {"Super", "SuperClassic", "Classic"}) {
        SCOPED_TRACE(mode.toStdString());
        const QProcessEnvironment env = environment(engineRoot(mode));
        const test::ProcessRun first = cli({"list", db_.database}, env);
        ASSERT_EQ(first.status, 0) << first.err.toStdString();

        // The program holds the file.
        QProcess kesti;
        kesti.setWorkingDirectory(dir_.path());
        kesti.setProcessEnvironment(env);
        kesti.start(QStringLiteral(KESTI_BIN_DIR "/kesti"), {});
        ASSERT_TRUE(kesti.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!holdsTheFile(kesti.processId()) && t.elapsed() < 20000 && kesti.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_TRUE(holdsTheFile(kesti.processId())) << kesti.readAllStandardError().toStdString();
        QThread::msleep(500);   // the attach ends and the tables open

        const test::ProcessRun second = cli({"list", db_.database}, env);
        EXPECT_EQ(second.status, 1);
        EXPECT_TRUE(QString::fromUtf8(second.err).contains(kInUse)) << second.err.toStdString();
        QProcess isql;
        isql.setProcessEnvironment(env);
        isql.start("isql-fb", {"-q", db_.database});
        isql.write("select 'seen ' || count(*) from BASIS;\n");
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(30000));
        EXPECT_FALSE(isql.readAllStandardOutput().contains("seen")) << "another program was let in";

        // Killed while it holds the file, it leaves nothing held.
        kesti.kill();
        ASSERT_TRUE(kesti.waitForFinished());
        t.restart();
        const test::ProcessRun after = cli({"list", db_.database}, env);
        EXPECT_EQ(after.status, 0) << after.err.toStdString();
        EXPECT_LT(t.elapsed(), 10000);

        // Another program holds the file: the program's attach is refused.
        isql.start("isql-fb", {"-q", db_.database});
        isql.write("select 'seen ' || count(*) from BASIS;\n");
        ASSERT_TRUE(isql.waitForReadyRead(30000));
        t.restart();
        while (!isql.readAllStandardOutput().contains("seen") && t.elapsed() < 20000)
            isql.waitForReadyRead(100);
        const test::ProcessRun refused = cli({"list", db_.database}, env);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(QString::fromUtf8(refused.err).contains(kInUse)) << refused.err.toStdString();
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(30000));
        EXPECT_EQ(cli({"list", db_.database}, env).status, 0);
    }
}
