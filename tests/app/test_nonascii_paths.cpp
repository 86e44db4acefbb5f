// Databases in folders named in Russian (and in other letters): the real
// programs create, open, back up and restore them under every locale a
// user may run with, the embedded engine and a server alike.
#include "../data/cli.h"
#include "../data/server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using kesti::test::ProcessRun;
using kesti::test::runProcess;

const QString kCli = QStringLiteral(KESTI_BIN_DIR "/kesti-cli");
const QString kProgram = QStringLiteral(KESTI_BIN_DIR "/kesti");

// "C" is what a process gets without a locale of its own (a service, a
// cron job, a bare container); the client library used to take it at its
// first call, before the program had set the user's.
const char *const kLocales[] = {"C", "C.UTF-8", "ru_RU.UTF-8"};
const char *const kFolders[] = {"Документы/КЕСТИ", "Ελληνικά 日本/ё"};

QProcessEnvironment withLocale(const char *locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

std::string said(const ProcessRun &r) { return (r.out + r.err).toStdString(); }

// create-db, import, list, backup, restore and list again.
void roundTrip(const QString &db, const QString &copy, const QString &restored, const QProcessEnvironment &env)
{
    ProcessRun r = runProcess(kCli, {"create-db", db}, {}, env);
    ASSERT_EQ(r.status, 0) << said(r);
    r = runProcess(kCli, {"import", db, QStringLiteral(KESTI_DEMO_DIR "/period.json")}, {}, env);
    ASSERT_EQ(r.status, 0) << said(r);
    EXPECT_EQ(r.out.trimmed(), "1");
    r = runProcess(kCli, {"list", db}, {}, env);
    ASSERT_EQ(r.status, 0) << said(r);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("Северный ветер"))) << said(r);
    r = runProcess(kCli, {"backup", db, copy}, {}, env);
    ASSERT_EQ(r.status, 0) << said(r);
    r = runProcess(kCli, {"restore", copy, restored}, {}, env);
    ASSERT_EQ(r.status, 0) << said(r);
    r = runProcess(kCli, {"list", restored}, {}, env);
    ASSERT_EQ(r.status, 0) << said(r);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("Северный ветер"))) << said(r);
}

TEST(NonAsciiPaths, KestiCliWorksOnALocalDatabaseInSuchAFolderUnderEveryLocale)
{
    for (const char *locale : kLocales)
        for (const char *folder : kFolders) {
            SCOPED_TRACE(std::string(locale) + " " + folder);
            QTemporaryDir base;
            const QString dir = base.filePath(QString::fromUtf8(folder));
            ASSERT_TRUE(QDir().mkpath(dir));
            roundTrip(dir + QStringLiteral("/база.fdb"), dir + QStringLiteral("/копия.fbk"),
                      dir + QStringLiteral("/из копии.fdb"), withLocale(locale));
            EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/из копии.fdb")));
        }
}

TEST(NonAsciiPaths, KestiCliWorksOnADatabaseInSuchAFolderOnTheServer)
{
    const kesti::test::TestServer server = kesti::test::testServer();
    if (!server.present())
        GTEST_SKIP() << "no database server for the tests";
    for (const char *locale : {"C", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        // A folder of the server's that its own user can write.
        const QString dir = QDir(server.folder).filePath(QStringLiteral("Документы ") +
                                                         QUuid::createUuid().toString(QUuid::Id128));
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
        QProcessEnvironment env = withLocale(locale);
        env.insert("ISC_USER", "SYSDBA");
        env.insert("ISC_PASSWORD", server.password);
        const QString host = server.host + QLatin1Char(':');
        roundTrip(host + dir + QStringLiteral("/база.fdb"), dir + QStringLiteral("/копия.fbk"),
                  host + dir + QStringLiteral("/из копии.fdb"), env);
    }
}

// The first start makes its database in such a folder, and the program
// opens it at once: the attach it begins before its windows exist used to
// meet a client that had taken the "C" locale.
TEST(NonAsciiPaths, TheProgramStartsInAWorkingFolderNamedInRussian)
{
    for (const char *locale : {"C", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        QTemporaryDir base;
        const QString home = base.filePath(QStringLiteral("Документы/КЕСТИ"));
        QProcessEnvironment env = withLocale(locale);
        env.insert("KESTI_HOME", home);
        ProcessRun r = runProcess(kProgram, {"--home", "--quit-when-idle"}, base.path(), env);
        ASSERT_EQ(r.status, 0) << said(r);
        EXPECT_TRUE(r.out.contains("idle")) << said(r);
        r = runProcess(kCli, {"list", home + QStringLiteral("/kesti.fdb")}, {}, env);
        ASSERT_EQ(r.status, 0) << said(r);
        EXPECT_EQ(r.out.count('\n'), 4) << said(r);   // the demo firm's four periods
        // Started again on the database it made.
        r = runProcess(kProgram, {"--home", "--quit-when-idle"}, base.path(), env);
        EXPECT_EQ(r.status, 0) << said(r);
    }
}

} // namespace
