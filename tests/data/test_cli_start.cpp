// What kesti-cli loads: the commands on the database start without the
// drawing, XML and archive libraries and the report writers, which only
// the commands of its modules bring; a module that is not there is said.
#include "cli.h"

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

} // namespace
