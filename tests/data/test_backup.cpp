// Backup and restore through the engine's backup service: kesti-cli's
// round trip of the demo period, a cancel, a backup beside posted but
// uncommitted rows, and a database on the test server.
#include "data/backup.h"
#include "data/engine.h"
#include "data/fb.h"
#include "tests/data/cli.h"
#include "tests/data/dbtest.h"
#include "tests/data/server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace kesti::test {
namespace {

// Runs the built program in a process of its own, so the tests see what a user would: exit status,
// standard output and standard error. The output is raw bytes, which is why the Russian text is
// decoded as UTF-8 before it is searched.
ProcessRun cli(const QStringList &args) { return runProcess(QStringLiteral(KESTI_CLI), args); }

// Every file of a folder, for "nothing was left behind".
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// The base class gives the folder dir_ and a database kesti.fdb in it, the one params() names.
// That is why the folder listings below expect kesti.fdb although no test here creates it.
class Backup : public DbTest {};

TEST_F(Backup, DemoDatabaseComesBackTableByTable)
{
    const QString db = path("demo.fdb"), fbk = path("demo.fbk"), back = path("back.fdb");
    ASSERT_EQ(cli({"create-db", db}).status, 0);
    const ProcessRun imported = cli({"import", db, QStringLiteral(KESTI_DEMO_DIR "/period.json")});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    // import prints the MAS_ID of the new period and a line end; trimmed, it serves as the
    // argument of export.
    const QString masId = QString::fromUtf8(imported.out).trimmed();

    // Neither waits for threads of the engine that live on after its end.
    QElapsedTimer timer;
    // One limit of 2500 ms covers both processes from start to exit, so a wait at the end of
    // either would show.
    timer.start();
    const ProcessRun b = cli({"backup", db, fbk});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    EXPECT_TRUE(b.out.isEmpty());
    const ProcessRun r = cli({"restore", fbk, back});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_LT(timer.elapsed(), 2500);

    const ProcessRun before = cli({"export", db, masId}), after = cli({"export", back, masId});
    ASSERT_EQ(before.status, 0);
    ASSERT_EQ(after.status, 0) << after.err.toStdString();
    // Parsed and compared key by key, so that a failure names the part that differs. The keys are
    // compared first, which catches one that is only in the copy. Broken JSON parses to an empty
    // object, and two of those would be equal, hence the check that the first is not empty.
    const QJsonObject was = QJsonDocument::fromJson(before.out).object();
    const QJsonObject is = QJsonDocument::fromJson(after.out).object();
    ASSERT_FALSE(was.isEmpty());
    EXPECT_EQ(was.keys(), is.keys());
    for (const QString &key : was.keys())
        EXPECT_EQ(was.value(key), is.value(key)) << key.toStdString();
    EXPECT_EQ(cli({"list", db}).out, cli({"list", back}).out);
    // Nothing but the three files.
    EXPECT_EQ(filesIn(dir_.path()), (QStringList{"back.fdb", "demo.fbk", "demo.fdb", "kesti.fdb"}));
}

// Status 1 stands for work that was refused or failed, 2 for a wrong call, which is answered with
// the command's usage line. After the whole table has run, the database and the good backup must
// be unchanged to the byte.
TEST_F(Backup, CliRefusals)
{
    const QString fbk = path("k.fbk");
    ASSERT_EQ(cli({"backup", params().database, fbk}).status, 0);
    const QByteArray backup = [&] {
        QFile f(fbk);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Two further names for the database. The symbolic link can be resolved to its path, but the
    // hard link is an equal directory entry with nothing to resolve, so comparing paths would miss
    // it.
    ASSERT_TRUE(QFile::link(params().database, path("sym.fdb")));
    ASSERT_EQ(::link(QFile::encodeName(params().database).constData(), QFile::encodeName(path("hard.fdb")).constData()), 0);
    // Read after the good backup above, so that whatever that run may have written to the database
    // file does not count as a change.
    const QByteArray existing = [&] {
        QFile f(params().database);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        QStringList args;
        int status;
        const char *says;
    };
    const Case cases[] = {
        // An existing database is never restored over.
        {{"restore", fbk, params().database}, 1, "уже существует"},
        {{"backup", path("none.fdb"), path("none.fbk")}, 1, "не удалось сделать резервную копию базы данных"},
        {{"restore", path("none.fbk"), path("new.fdb")}, 1, "не удалось восстановить базу данных"},
        // A database file is no backup.
        {{"restore", params().database, path("new.fdb")}, 1, "не удалось восстановить базу данных"},
        {{"backup", params().database}, 2, "usage: kesti-cli backup DB FILE"},
        // Never over the database itself, under any of its names.
        {{"backup", params().database, params().database}, 1, "в файл самой базы данных"},
        {{"backup", params().database, path("sym.fdb")}, 1, "в файл самой базы данных"},
        {{"backup", params().database, path("hard.fdb")}, 1, "в файл самой базы данных"},
        // Nor over another file: kesti-cli asks nobody.
        {{"backup", params().database, fbk}, 1, "уже существует"},
        {{"restore", fbk, path("new.fdb"), "x"}, 2, "usage: kesti-cli restore FILE DB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    // Compared before Raw connects below, as a Firebird connection may itself write to the
    // database file.
    QFile f(params().database);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), existing);
    QFile k(fbk);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), backup);
    EXPECT_EQ(Raw(params()).count("BASIS"), 0);
    // No none.fbk and no new.fdb: the failed runs left neither a partial result nor a temporary
    // file.
    EXPECT_EQ(filesIn(dir_.path()), (QStringList{"hard.fdb", "k.fbk", "kesti.fdb", "sym.fdb"}));
}

// kesti-cli's backup and restore end with the engine in order, as every
// command does: the process's own lock folder goes with it, whether the
// work succeeded or failed.
TEST_F(Backup, CliEndsWithTheEngineAndTakesItsLockFolder)
{
    QTemporaryDir runtime;
    // Access for the owner alone, as the XDG specification requires of a runtime directory.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    const QString locks = QDir(runtime.path()).filePath("kesti-firebird");
    // The order matters: the first run makes l.fbk, the second restores it to l.fdb, and the last
    // fails because l.fdb is there by then.
    const struct {
        QStringList args;
        int status;
    } runs[] = {
        {{"backup", params().database, path("l.fbk")}, 0},
        {{"restore", path("l.fbk"), path("l.fdb")}, 0},
        {{"backup", path("none.fdb"), path("none.fbk")}, 1},
        {{"restore", path("l.fbk"), path("l.fdb")}, 1},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const ProcessRun run = runProcess(QStringLiteral(KESTI_CLI), r.args, QString(), env);
        EXPECT_EQ(run.status, r.status) << run.err.toStdString();
        // The listing of a missing folder is empty too, so without this check the next one would
        // pass even if the program had put its locks elsewhere.
        EXPECT_TRUE(QFileInfo(locks).isDir());
        EXPECT_EQ(QDir(locks).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
    }
}

// One file under any of its names, and nothing else: what keeps a backup
// off its own database.
TEST_F(Backup, SameFileUnderAnyName)
{
    const QString db = params().database, other = path("other.fdb"), missing = path("missing.fdb");
    // An existing but different file, so that the answer "not the same" is tried on two files that
    // can both be looked up.
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(db, path("sym.fdb")));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(path("hard.fdb")).constData()), 0);
    const QString relative = QDir::current().relativeFilePath(db);
    // The last case guards against taking two failed lookups for a match: two missing files are
    // not one file.
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {db, db, true},
        {db, relative, true},
        {db, path("sym.fdb"), true},
        {path("hard.fdb"), db, true},
        {db, other, false},
        {db, missing, false},
        {missing, path("also-missing.fdb"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.a + " " + c.b).toStdString());
        EXPECT_EQ(engine::sameFile(c.a, c.b), c.same);
    }
}

// A backup cut short anywhere is refused in Russian and leaves nothing;
// the engine's own question for the next volume never reaches the user.
TEST_F(Backup, CopyCutShortIsRefused)
{
    {
        // The period is stored by close(), and the connection is gone before the backup starts.
        TDB db;
        db.open(params());
        addPeriod(db, QStringLiteral("Фирма"));
        db.close();
    }
    const QString fbk = path("whole.fbk");
    backupDatabase(params(), fbk);
    QFile whole(fbk);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Cuts at several depths, so that the copy ends in different parts of its contents.
    for (const int percent : {25, 50, 75, 90}) {
        SCOPED_TRACE(percent);
        const QString cut = dir_.filePath(QStringLiteral("cut-%1.fbk").arg(percent));
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Multiplied before dividing, as integer division would make percent / 100 zero: of 1000
        // bytes, 25 percent gives 250.
        f.write(bytes.left(bytes.size() * percent / 100));
        f.close();
        const QString db = dir_.filePath(QStringLiteral("cut-%1.fdb").arg(percent));
        // Run as a process because a question from the engine would show in its output, which a
        // direct call to restoreDatabase would not let the test read.
        const ProcessRun r = cli({"restore", cut, db});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains("неполна")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Press return")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(db));
        QFile::remove(cut);
    }
    EXPECT_EQ(filesIn(dir_.path()), (QStringList{"kesti.fdb", "whole.fbk"}));
}

// A database that appears under the restore's name while it runs is
// never replaced; the restore says so and leaves nothing of its own.
TEST_F(Backup, RestoreNeverReplacesAFileThatAppears)
{
    const QString fbk = path("a.fbk"), target = path("new.fdb");
    backupDatabase(params(), fbk);
    bool planted = false;
    ServiceProgress p;
    // The first progress line comes when the restore is already under way, so the file is planted
    // after any check made at the start. planted becomes true only when all 9 bytes are written;
    // after a failure the next line tries again.
    p.line = [&](const QString &, double) {
        if (planted)
            return;
        QFile f(target);
        planted = f.open(QIODevice::WriteOnly) && f.write("someone's") == 9;
    };
    try {
        // No user and no password: the target is a plain local path, not one on a server.
        restoreDatabase(fbk, {target, {}, {}}, p);
        ADD_FAILURE() << "the restore replaced a file that appeared";
    } catch (const Error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("уже существует")) << e.what();
    }
    // Shows that the refusal was provoked by the planted file and not by some other failure.
    EXPECT_TRUE(planted);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "someone's");
    EXPECT_EQ(filesIn(dir_.path()), (QStringList{"a.fbk", "kesti.fdb", "new.fdb"}));
}

// The temporary files of killed backups and restores go with the next
// backup to their folder; those of running processes and others' stay.
TEST_F(Backup, LeftoversOfKilledRunsAreCleared)
{
    // A child that ends at once gives the number of a process that is gone. It leaves by _exit, so
    // that it runs none of the exit handlers or buffered output it inherited from the test
    // program.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child remains as a zombie and its number still counts as
    // existing.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QString dead = QString::number(gone), alive = QString::number(::getpid());
    const QStringList leftovers{"x.fbk.part-" + dead + "-1", "kesti-old.fdb.part-" + dead + "-7"};
    // Each name misses one condition or more. With 4321 for the dead process, x.fbk.part-4321-1
    // above goes, but y.fbk carries the number of this running test, notes.part-4321 has neither a
    // backup's suffix nor a final counter, and z.fbk.part-4321-x ends in a letter.
    const QStringList kept{"y.fbk.part-" + alive + "-1", "notes.part-" + dead, "z.fbk.part-" + dead + "-x"};
    for (const QString &name : leftovers + kept) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("w.fbk.part-" + dead + "-2"));   // no file
    const ProcessRun b = cli({"backup", params().database, path("new.fbk")});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    QStringList expected = kept + QStringList{"kesti.fdb", "new.fbk"};
    // The folder listing comes sorted by name, while this list was put together in another order.
    expected.sort();
    EXPECT_EQ(filesIn(dir_.path()), expected);
    EXPECT_TRUE(QFileInfo(dir_.filePath("w.fbk.part-" + dead + "-2")).isDir());
}

TEST_F(Backup, CancelLeavesNoFile)
{
    // A backup already there is not touched by a cancelled one.
    const QString fbk = path("c.fbk");
    backupDatabase(params(), fbk);
    const qint64 size = QFileInfo(fbk).size();
    ASSERT_GT(size, 0);
    {
        TDB db;
        db.open(params());
        // The database grows after the first backup, so a cancelled run that replaced c.fbk after
        // all would show in its size.
        for (int i = 0; i < 20; ++i)
            addPeriod(db, QStringLiteral("Фирма %1").arg(i));
        db.close();
    }
    // One target exists and the other does not: the first must keep its old contents, the second
    // must not appear.
    for (const QString &target : {fbk, path("other.fbk")}) {
        int lines = 0;
        ServiceProgress p;
        p.line = [&](const QString &, double) { ++lines; };
        // The cancel depends on the number of lines reported, not on time, so it falls in the
        // middle of the work on a machine of any speed.
        p.cancelled = [&] { return lines >= 3; };
        // Replace is needed for the existing c.fbk, so that the run gets as far as the cancel.
        EXPECT_THROW(backupDatabase(params(), target, p, ExistingFile::Replace), Cancelled);
        EXPECT_GE(lines, 3);
    }
    EXPECT_EQ(QFileInfo(fbk).size(), size);
    int lines = 0;
    ServiceProgress p;
    p.line = [&](const QString &, double) { ++lines; };
    p.cancelled = [&] { return lines >= 5; };
    ConnectParams restored{path("r.fdb"), {}, {}};
    EXPECT_THROW(restoreDatabase(fbk, restored, p), Cancelled);
    // Neither other.fbk nor r.fdb is there, nor a temporary file of the three cancelled runs.
    EXPECT_EQ(filesIn(dir_.path()), (QStringList{"c.fbk", "kesti.fdb"}));
}

TEST_F(Backup, ProgressRisesToTheEnd)
{
    {
        TDB db;
        db.open(params());
        addPeriod(db, QStringLiteral("Фирма"));
        db.close();
    }
    std::vector<double> done;
    QStringList lines;
    ServiceProgress p;
    p.line = [&](const QString &l, double d) {
        done.push_back(d);
        lines << l;
    };
    backupDatabase(params(), path("p.fbk"), p);
    // An ASSERT, as the index size() - 2 below relies on there being enough entries.
    ASSERT_GT(done.size(), 10u);
    // Equal neighbours are allowed: 0.2, 0.2, 0.5 passes, 0.5, 0.2 does not.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_GT(done[done.size() - 2], 0.5);   // the tables were counted
    EXPECT_EQ(done.back(), 1.0);
    // In Russian, the engine's own words and the temporary name kept out.
    EXPECT_TRUE(lines.contains("записывается таблица BALANS")) << lines.join('\n').toStdString();
    // Three small Latin letters in a row count as English. Table names such as BALANS are in
    // capitals and pass, Cyrillic does not match, and a file name like p.fbk would be caught by
    // its suffix.
    static const QRegularExpression english("[a-z]{3,}");
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(english) || l.contains(".part-")) << l.toStdString();
    // The same callback goes on appending, so the backup's lines must go before the restore's are
    // checked.
    lines.clear();
    restoreDatabase(path("p.fbk"), {path("p.fdb"), {}, {}}, p);
    EXPECT_TRUE(lines.contains("восстанавливается таблица BASIS")) << lines.join("|").toStdString();
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(english)) << l.toStdString();
}

// A failure of the service names the user's file, never the temporary one.
TEST_F(Backup, FailureNamesTheUsersFile)
{
    // The folder is missing, so the failure arises on the temporary file, whose name must be
    // turned back into the user's.
    const QString file = path("no-such-folder/copy.fbk");
    try {
        backupDatabase(params(), file);
        ADD_FAILURE() << "a backup into a missing folder succeeded";
    } catch (const Error &e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(file)) << e.what();
        EXPECT_FALSE(text.contains(".part-")) << e.what();
    }
}

TEST_F(Backup, HoldsWhatIsCommittedOnly)
{
    TDB db;
    db.open(params());
    addPeriod(db, QStringLiteral("Подтвержденная"));
    // The refresh commits the first period; the second, added after it, stays in the open
    // transaction while the backup runs.
    db.refresh();
    EXPECT_FALSE(db.hasUncommittedChanges());
    addPeriod(db, QStringLiteral("Не подтвержденная"));
    EXPECT_TRUE(db.hasUncommittedChanges());
    // The program's own connection stays open beside the service's.
    backupDatabase(db.connectParams(), path("u.fbk"));
    // The backup neither commits nor rolls back the pending row.
    EXPECT_TRUE(db.hasUncommittedChanges());
    db.close();
    EXPECT_FALSE(db.hasUncommittedChanges());

    const ConnectParams back{path("u.fdb"), {}, {}};
    restoreDatabase(path("u.fbk"), back);
    Raw raw(back);
    EXPECT_EQ(raw.count("BASIS"), 1);
    EXPECT_EQ(QString::fromStdString(raw.bytes("select FIRM_NAME from BASIS")).isEmpty(), false);
    // Closing stored the second period, so the source now has two rows while the copy, taken
    // earlier, has one.
    EXPECT_EQ(Raw(params()).count("BASIS"), 2);
}

TEST(BackupName, IsTheDayOfTheBackup)
{
    // Month and day are padded to two digits, 2026-03-07 and not 2026-3-7, so names sorted as text
    // are also in order of date.
    EXPECT_EQ(backupFileName(QDate(2026, 3, 7)), "kesti-2026-03-07.fbk");
}

TEST(BackupServer, RoundTripOnTheServer)
{
    const TestServer server = testServer();
    if (!server.present())
        GTEST_SKIP() << "no test server (KESTI_TEST_FB_HOST, KESTI_TEST_FB_DIR, KESTI_TEST_FB_PASSWORD)";
    // The database names carry the host in front, while the backup is named by its bare path. The
    // random part of the names keeps repeated runs on one server apart.
    const ConnectParams db = server.params(server.newFile("backup"));
    const QString fbk = server.newFile("backup").replace(".fdb", ".fbk");
    const ConnectParams back = server.params(server.newFile("restored"));
    createDatabase(db);
    {
        TDB t;
        t.open(db);
        addPeriod(t, QStringLiteral("На сервере"));
        t.close();
    }
    backupDatabase(db, fbk);
    // Looks in the test's own file system, so the server's folder must be visible here under the
    // same path.
    EXPECT_TRUE(QFileInfo::exists(fbk));
    restoreDatabase(fbk, back);
    EXPECT_EQ(Raw(back).count("BASIS"), 1);
    // The server refuses to restore over a database.
    EXPECT_THROW(restoreDatabase(fbk, db), Error);
    EXPECT_EQ(Raw(db).count("BASIS"), 1);
    // A wrong password is the server's refusal.
    ConnectParams wrong = db;
    wrong.password = "not-the-password";
    try {
        backupDatabase(wrong, fbk + ".x");
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const Error &e) {
        // The kind is compared, not the text, so that a failure for another reason, such as a bad
        // path, does not pass for a refused login.
        EXPECT_EQ(e.kind(), Failure::Authentication) << e.what();
    }
    // kesti-cli takes the login from Firebird's own variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child processes only; the calls made in this process go on using the login in
    // their ConnectParams.
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", server.password);
    const QString cliCopy = fbk + ".cli";
    const ConnectParams cliBack = server.params(server.newFile("restored-cli"));
    const ProcessRun b = runProcess(QStringLiteral(KESTI_CLI), {"backup", db.database, cliCopy}, {}, env);
    EXPECT_EQ(b.status, 0) << b.err.toStdString();
    const ProcessRun r = runProcess(QStringLiteral(KESTI_CLI), {"restore", cliCopy, cliBack.database}, {}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(Raw(cliBack).count("BASIS"), 1);
    // The same restore a second time, now onto the database that the first one has just made.
    const ProcessRun again = runProcess(QStringLiteral(KESTI_CLI), {"restore", cliCopy, cliBack.database}, {}, env);
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains("не удалось восстановить базу данных")) << again.err.toStdString();

    // The databases are dropped through the server, which owns their files; the copies are removed
    // as plain files. The checks above are EXPECT and not ASSERT, so that a failed one does not
    // leave the test before this point.
    for (const ConnectParams &p : {db, back, cliBack})
        fb::Attachment::attach(p).drop();
    QFile::remove(fbk);
    QFile::remove(cliCopy);
}

// The manual page and the completion are written from the command table:
// every command of the usage text is in both.
TEST(CliManual, ListsEveryCommandOfTheUsage)
{
    const ProcessRun help = cli({"help"});
    const ProcessRun man = cli({"--manpage"});
    const ProcessRun completion = cli({"--bash-completion"});
    ASSERT_EQ(man.status, 0);
    ASSERT_EQ(completion.status, 0);
    int commands = 0;
    for (const QByteArray &line : help.out.split('\n')) {
        // Keeps only the indented command lines of the usage text and passes over the one for help
        // itself.
        if (!line.startsWith("  kesti-cli ") || line.startsWith("  kesti-cli help"))
            continue;
        // The prefix is 12 characters long, two spaces, nine for the name and one space, so "
        // kesti-cli create-db PATH" gives "create-db".
        const QByteArray name = line.mid(12).split(' ').first();
        ++commands;
        QByteArray roffName = name;
        // In roff a bare hyphen may be set as a typographic one, so the page writes create\-db,
        // which can be copied as typed.
        roffName.replace("-", "\\-");
        EXPECT_TRUE(man.out.contains("\n.B " + roffName + "\n")) << name.toStdString();
        // A name stands either between spaces in a list of words or at the start of a quoted
        // entry, followed by its arguments. The space after it keeps a command from matching a
        // longer one that begins alike.
        EXPECT_TRUE(completion.out.contains(" " + name + " ") || completion.out.contains("'" + name + " "))
            << name.toStdString();
    }
    // Were the layout of the usage text to change, the loop might match no line and check nothing;
    // this lower limit makes that fail.
    EXPECT_GE(commands, 11);
    EXPECT_TRUE(man.out.startsWith(".TH KESTI-CLI 1"));
}

} // namespace
} // namespace kesti::test
