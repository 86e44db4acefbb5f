// kesti-cli create-db, run as a process.
#include "cli.h"
#include "dbtest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

using namespace kesti;

namespace {

// A status of -1 stands for a run that did not end. The error text is decoded from the locale's
// 8-bit encoding, so Russian messages can be compared as QString.
struct CliResult {
    int status;
    QString err;
};

// Puts "create-db" before the given arguments, so an empty list runs the command with no path. A
// run that did not end fails the test through EXPECT, because ASSERT cannot be used in a function
// that returns a value; the caller still gets -1.
CliResult cli(const QStringList &args)
{
    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI), QStringList{"create-db"} + args);
    EXPECT_NE(r.status, -1) << "did not end";
    return {r.status, QString::fromLocal8Bit(r.err)};
}

} // namespace

TEST(CreateDbCommand, CreatesAnEmptyDatabaseWithTheSchema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.fdb");
    const CliResult r = cli({path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());

    test::Raw raw({path, {}, {}});
    // The names come from the program's own table list, so a table added there is checked here
    // without a change to the test.
    for (const Table &t : tables())
        EXPECT_EQ(raw.count(std::string(t.name)), 0) << t.name;
    // The system column is blank-padded to a fixed length, so without trim the comparison with
    // "WIN1251" would fail.
    EXPECT_EQ(raw.bytes("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE"), "WIN1251");
    EXPECT_EQ(*raw.number("select MON$SQL_DIALECT from MON$DATABASE"), 3);
    // The period record takes its MAS_ID from the database.
    raw.exec("insert into BASIS (FIRM_NAME) values ('a')");
    raw.exec("insert into BASIS (FIRM_NAME) values ('b')");
    // Two rows with smallest number 1 and largest 2 can only be numbered 1 and 2, so counting
    // starts at 1 and skips nothing.
    EXPECT_EQ(*raw.number("select min(MAS_ID) from BASIS"), 1);
    EXPECT_EQ(*raw.number("select max(MAS_ID) from BASIS"), 2);
}

TEST(CreateDbCommand, RefusesAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("exists.fdb");
    // The command itself makes the file, so the later refusal is about a real database. Its size
    // is taken now and compared after the refused runs.
    ASSERT_EQ(cli({existing}).status, 0);
    const qint64 size = QFileInfo(existing).size();

    struct Case {
        QStringList args;
        int status;
    };
    // Status 1 is for one path that cannot become a new database: the file is there, its folder is
    // missing, or the path is a folder. Status 2 is for a wrong number of paths, here none and
    // two.
    const Case cases[] = {
        {{existing}, 1},
        {{dir.filePath("missing/folder/x.fdb")}, 1},
        {{dir.path()}, 1},
        {{}, 2},
        {{"a.fdb", "b.fdb"}, 2},
    };
    for (const Case &c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_TRUE(cli({existing}).err.startsWith("kesti-cli: "));
    EXPECT_EQ(QFileInfo(existing).size(), size);
    // A refused run must not make the missing parent folders on its way to failing.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    EXPECT_FALSE(QFileInfo::exists("a.fdb"));
}

// Someone other than the server's user and root: the embedded engine's
// standard lock folder is closed to them, and the program still works.
TEST(CreateDbCommand, WorksForAnOrdinaryUser)
{
    // Changing to another user id takes root, and setpriv does the change; without both the test
    // is skipped.
    if (::getuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root to run as another user";
    QTemporaryDir dir;
    // Qt's permission bits are hexadecimal groups, so 0x7777 gives read, write and search to
    // owner, user, group and others. QTemporaryDir makes its folder for the owner alone, and user
    // 65534 could not create a file there.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString path = dir.filePath("user.fdb");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both variables gone the program has to find a usable lock folder without a hint from
    // the caller's environment.
    env.remove("FIREBIRD_LOCK");
    env.remove("XDG_RUNTIME_DIR");
    p.setProcessEnvironment(env);
    // setpriv replaces itself with the program, so the exit code checked below is that of
    // kesti-cli. Clearing the groups takes away root's supplementary groups as well.
    p.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(KESTI_CLI),
                                 "create-db", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Killed in the middle, create-db leaves nothing under the target's name;
// the next run makes the database.
TEST(CreateDbCommand, AnInterruptedRunLeavesNoDatabaseUnderItsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kesti.fdb");
    QProcess p;
    p.start(QStringLiteral(KESTI_CLI), {"create-db", path});
    ASSERT_TRUE(p.waitForStarted());
    bool seen = false;
    // Looks for the temporary file up to 20000 times with a pause of 500 microseconds, which is at
    // least ten seconds of waiting if it does not turn up.
    for (int i = 0; i < 20000 && !seen && p.state() == QProcess::Running; ++i) {
        // The temporary name starts with a dot, and QDir lists such files only when Hidden is
        // asked for.
        seen = !QDir(dir.path()).entryList({".kesti.fdb.creating-*"}, QDir::Hidden | QDir::Files).isEmpty();
        if (!seen)
            ::usleep(500);
    }
    ASSERT_TRUE(seen) << "the database was never made under a temporary name";
    EXPECT_FALSE(QFileInfo::exists(path));
    // On Unix this sends SIGKILL, which a program cannot catch, so no cleanup of its own can run.
    // Waiting afterwards makes sure it is gone before the folder is checked and the next run
    // starts.
    p.kill();
    p.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(path));
    const CliResult again = cli({path});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    // What the killed run left is cleared away by the next one.
    EXPECT_TRUE(QDir(dir.path()).entryList({".kesti.fdb.creating-*"}, QDir::Hidden | QDir::Files).isEmpty());
    test::Raw raw({path, {}, {}});
    EXPECT_EQ(raw.count("FORMA5_6_OLD"), 0);
}

// The engine's locks go to the program's own per-user folder, never to one
// it inherited (such as the machine-wide folder a server shares).
TEST(CreateDbCommand, LocksLiveInTheProgramsOwnFolder)
{
    QTemporaryDir dir, runtime, inherited;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("FIREBIRD_LOCK", inherited.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTI_CLI), {"create-db", dir.filePath("kesti.fdb")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(inherited.path()).isEmpty());
    // The per-user folder was made there; the process's own folder in it
    // went with its clean end.
    EXPECT_TRUE(QFileInfo(runtime.filePath("kesti-firebird")).isDir());
    EXPECT_EQ(QDir(runtime.filePath("kesti-firebird")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// Each process locks in a folder of its own, so a lock that a killed
// process still holds cannot stop the next one; what ended processes left
// is removed, the folder of a running one stays, and a process that ends
// normally takes its own along.
TEST(CreateDbCommand, EachProcessLocksInItsOwnFolderAndEndedOnesAreCleared)
{
    QTemporaryDir dir, runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString base = runtime.filePath("kesti-firebird");
    QProcess ended;
    ended.start("/bin/sleep", {"0.1"});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString endedFolder = base + "/" + QString::number(endedPid) + "-left";
    const QString runningFolder = base + "/" + QString::number(QCoreApplication::applicationPid()) + "-mine";
    ASSERT_TRUE(QDir().mkpath(endedFolder));
    ASSERT_TRUE(QDir().mkpath(runningFolder));
    QFile stale(endedFolder + "/fb_user_mapping");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QStringList made;
    for (const char *name : {"a.fdb", "b.fdb"}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESTI_CLI), {"create-db", dir.filePath(name)});
        ASSERT_TRUE(p.waitForStarted(10000));
        const qint64 pid = p.processId();
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        made << QDir(base).entryList({QString::number(pid) + "-*"}, QDir::Dirs);
    }
    EXPECT_EQ(made, QStringList{});
    EXPECT_FALSE(QFileInfo::exists(endedFolder));
    EXPECT_TRUE(QFileInfo::exists(runningFolder));
}
