// What kesti-cli loads: the commands on the database start without the
// drawing, XML and archive libraries and the report writers, which only
// the commands of its modules bring; a module that is not there is said.
#include "cli.h"
#include "server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kesti::test::ProcessRun;
using kesti::test::runProcess;

const QString kCli = QStringLiteral(KESTI_CLI);

// The libraries the dynamic loader loaded for the run, by file name, and
// how the run ended.
struct Loaded {
    ProcessRun run;
    QSet<QString> libraries;
};

Loaded loadedBy(const QStringList &args, const QString &program = kCli)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_DEBUG", "files");
    Loaded l;
    l.run = runProcess(program, args, QString(), env);
    static const QRegularExpression file(QStringLiteral("file=([^ \\[]+) \\["));
    for (auto it = file.globalMatch(QString::fromLocal8Bit(l.run.err)); it.hasNext();)
        l.libraries.insert(QFileInfo(it.next().captured(1)).fileName());
    return l;
}

TEST(CliStart, TheCommandsOnTheDatabaseLoadNoneOfTheLibrariesOfTheModules)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("one.fdb");
    ASSERT_EQ(runProcess(kCli, {"create-db", db}).status, 0);
    const ProcessRun imported = runProcess(kCli, {"import", db, QStringLiteral(KESTI_DEMO_DIR) + "/period.json"});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    const QString id = QString::fromUtf8(imported.out).trimmed();
    const QStringList light[] = {
        {"help"},
        {"list", db},
        {"check", db, id},
        {"show", db, id, "BALANS"},
        {"export", db, id},
        {"backup", db, dir.filePath("one.fbk")},
    };
    const QStringList heavy = {"libQt6Gui.so.6", "libKestiRep.so", "libxml2.so.2", "libzip.so.4",
                               "libKestiCliPages.so", "libKestiCliImport.so"};
    for (const QStringList &args : light) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Loaded l = loadedBy(args);
        ASSERT_NE(l.run.status, -1);
        EXPECT_TRUE(l.run.status == 0 || l.run.status == 3) << l.run.err.right(2000).toStdString();
        EXPECT_TRUE(l.libraries.contains("libQt6Core.so.6"));   // the trace was read
        for (const QString &lib : heavy)
            EXPECT_FALSE(l.libraries.contains(lib)) << lib.toStdString();
    }
    // The commands of the modules take what they need, and no more.
    const Loaded analyses = loadedBy({"analyses"});
    EXPECT_EQ(analyses.run.status, 0);
    EXPECT_TRUE(analyses.libraries.contains("libKestiRep.so"));
    const Loaded efiling = loadedBy({"import-efiling", db, dir.filePath("none.xml"), "--dry-run"});
    EXPECT_EQ(efiling.run.status, 1);
    EXPECT_TRUE(efiling.libraries.contains("libxml2.so.2"));
    EXPECT_FALSE(efiling.libraries.contains("libQt6Gui.so.6"));
}

TEST(CliStart, AModuleThatIsNotThereIsSaidAndTheCommandFails)
{
    // kesti-cli alone in a folder: its commands on the database still run.
    QTemporaryDir dir;
    const QString alone = dir.filePath("kesti-cli");
    ASSERT_TRUE(QFile::copy(kCli, alone));
    const ProcessRun help = runProcess(alone, {"help"});
    EXPECT_EQ(help.status, 0);
    struct Case {
        QStringList args;
        const char *module;
    };
    const Case cases[] = {
        {{"report", dir.filePath("x.fdb"), "1", "T2_02"}, "libKestiCliPages.so"},
        {{"analyses"}, "libKestiCliPages.so"},
        {{"home", dir.filePath("home")}, "libKestiCliImport.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun r = runProcess(alone, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.startsWith(QStringLiteral("kesti-cli: не удалось загрузить модуль %1 команды %2: ")
                                       .arg(QLatin1String(c.module), c.args[0])))
            << err.toStdString();
    }
    EXPECT_FALSE(QDir(dir.filePath("home")).exists());
}

// A command that spoke only to a server ends without the database
// client's orderly end; one on a file of this machine with it. Either way
// its output is whole, its exit status the command's, what it wrote is
// stored, and its lock folder is gone.
TEST(CliStart, ACommandEndsWithItsOutputWholeAndNoLockFolderLeftOnAServerAndOnAFile)
{
    const kesti::test::TestServer server = kesti::test::testServer();
    if (!server.present())
        GTEST_SKIP() << "no test server (KESTI_TEST_FB_HOST, KESTI_TEST_FB_DIR, KESTI_TEST_FB_PASSWORD)";
    QTemporaryDir runtime, local;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    const QString locks = runtime.filePath("kesti-firebird");
    const QString remoteFile = server.newFile(QStringLiteral("cli-end"));
    for (const QString &db : {server.host + ":" + remoteFile, local.filePath("one.fdb")}) {
        QProcessEnvironment as = env;
        if (db.startsWith(server.host + ":")) {
            as.insert("ISC_USER", "SYSDBA");
            as.insert("ISC_PASSWORD", server.password);
        }
        const auto run = [&](const QStringList &args) { return runProcess(kCli, args, QString(), as); };
        ASSERT_EQ(run({"create-db", db}).status, 0) << db.toStdString();
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            const ProcessRun imported = run({"import", db, QStringLiteral(KESTI_DEMO_DIR) + "/period.json"});
            ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
            ids << QString::fromUtf8(imported.out).trimmed();
        }
        const ProcessRun listed = run({"list", db});
        EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
        const QStringList lines = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << listed.out.toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(lines[i].startsWith(ids[i] + '\t')) << lines[i].toStdString();
        const ProcessRun exported = run({"export", db, ids[1]});
        EXPECT_EQ(exported.status, 0);
        EXPECT_TRUE(exported.out.trimmed().endsWith('}')) << exported.out.right(80).toStdString();
        EXPECT_EQ(run({"show", db, "999999", "BALANS"}).status, 1);
        EXPECT_TRUE(QDir(locks).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << db.toStdString() << ": " << QDir(locks).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
    QFile::remove(remoteFile);
}

} // namespace
