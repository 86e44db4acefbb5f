// Each way a connection can fail has its own kind and a Russian reason.
#include "cli.h"
#include "heldfile.h"
#include "data/engine.h"
#include "data/fb.h"
#include "dbtest.h"
#include "server.h"
#include "shared/systemerror.h"

#include <ibase.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>

using namespace kesti;

namespace {

// Opens the database and returns the kind of the Error thrown, with its message in text if given.
// A successful open fails the test and returns Other, so a caller expecting another kind fails
// too. Exceptions of other types pass through.
Failure attachFailure(const ConnectParams &p, std::string *text = nullptr)
{
    try {
        TDB db;
        db.open(p);
    } catch (const Error &e) {
        if (text)
            *text = e.what();
        return e.kind();
    }
    ADD_FAILURE() << p.database.toStdString() << " opened";
    return Failure::Other;
}

TEST(Failures, EachLocalFailureHasItsKind)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.fdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database\n");
    junk.close();
    QFile big(dir.filePath("big.fdb"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(64 * 1024, 'x'));
    big.close();
    QDir(dir.path()).mkdir("folder.fdb");
    // Two links naming each other: the client followed them without end.
    QFile::link(dir.filePath("loop2.fdb"), dir.filePath("loop1.fdb"));
    QFile::link(dir.filePath("loop1.fdb"), dir.filePath("loop2.fdb"));

    const struct {
        QString database;
        Failure kind;
    } cases[] = {
        {dir.filePath("missing.fdb"), Failure::MissingFile},
        {dir.filePath("no/such/folder/x.fdb"), Failure::MissingFile},
        {QString(), Failure::MissingFile},
        {dir.filePath("junk.fdb"), Failure::NotADatabase},
        {dir.filePath("big.fdb"), Failure::NotADatabase},
        {dir.filePath("folder.fdb"), Failure::NotADatabase},
        {dir.filePath("loop1.fdb"), Failure::MissingFile},
        {QStringLiteral("127.0.0.1/1:/tmp/x.fdb"), Failure::ServerUnreachable},
    };
    for (const auto &c : cases) {
        std::string text;
        EXPECT_EQ(attachFailure({c.database, "SYSDBA", "x"}, &text), c.kind) << c.database.toStdString() << ": " << text;
        // The engine's own text follows the reason.
        const std::string said = describeFailure(Error(text, c.kind));
        EXPECT_EQ(said.rfind(failureReason(c.kind), 0), 0u) << said;
        EXPECT_NE(said.find(text), std::string::npos) << said;
    }
    // kesti-cli says so and ends as on any failure.
    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI), {"list", dir.filePath("loop1.fdb")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("символических ссылок"))) << r.err.toStdString();
}

// Another program holding the file: isql, an engine of its own with a lock
// folder of its own, keeps it open until its input ends.
TEST(Failures, AFileOpenedByAnotherProgramIsInUse)
{
    QTemporaryDir dir;
    const ConnectParams p{dir.filePath("kesti.fdb"), {}, {}};
    createDatabase(p);
    QDir(dir.path()).mkdir("lock");
    test::HeldByIsql other(p.database, dir.filePath("lock"));
    ASSERT_TRUE(other.attached()) << other.output();

    std::string text;
    EXPECT_EQ(attachFailure(p, &text), Failure::InUse) << text;
    ASSERT_TRUE(other.release());
    TDB db;
    EXPECT_NO_THROW(db.open(p));
}

TEST(Failures, AReadOnlyDatabaseRefusesWritesWithItsKind)
{
    QTemporaryDir dir;
    const ConnectParams p{dir.filePath("kesti.fdb"), {}, {}};
    createDatabase(p);
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir(dir.path()).mkdir("lock");
    env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
    gfix.setProcessEnvironment(env);
    gfix.start("gfix", {"-mode", "read_only", p.database});
    ASSERT_TRUE(gfix.waitForFinished(20000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();

    // Opening a read-only database succeeds; the refusal is expected at the first write, so the
    // open stands outside the try block.
    TDB db;
    db.open(p);
    try {
        test::addPeriod(db, "Фирма");
        ADD_FAILURE() << "a read-only database took a row";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Failure::ReadOnly) << e.what();
    }
}

TEST(Failures, AWrongPasswordIsAnAuthenticationFailure)
{
    test::TestServer fb = test::testServer();
    // Only the host and folder are required here, because the password is replaced just below.
    if (fb.host.isEmpty() || fb.folder.isEmpty())
        GTEST_SKIP() << "KESTI_TEST_FB_HOST and KESTI_TEST_FB_DIR name the test server";
    fb.password = QStringLiteral("surely-not-the-password");
    EXPECT_EQ(attachFailure(fb.params(fb.newFile("kesti"))), Failure::Authentication);
}

TEST(Failures, ReasonsAreRussianAndPlainTextsStayAsTheyAre)
{
    // An exception that carries no kind is passed on as its bare text. An Error with a kind gets
    // the reason, a line break and then the text.
    EXPECT_EQ(describeFailure(std::runtime_error("boom")), "boom");
    EXPECT_EQ(describeFailure(Error("attempted update on read-only database", Failure::ReadOnly)),
              "База данных доступна только для чтения.\nattempted update on read-only database");
    // The reason for Other is an empty string and not a null pointer, which this comparison would
    // tell apart.
    EXPECT_STREQ(failureReason(Failure::Other), "");
}

// The codes of an engine or a server in a state a test cannot make at will
// (a server restarting, a wait for a lock that ran out) have the kinds the
// user's choices rest on.
TEST(Failures, EngineCodesWithoutAKindOfTheirOwnGetOne)
{
    const intptr_t loginError[] = {isc_arg_gds, isc_login_error, isc_arg_end};
    const intptr_t lockTimeout[] = {isc_arg_gds, isc_lock_timeout, isc_arg_gds, isc_obj_in_use,
                                    isc_arg_string, intptr_t("DATABASE"), isc_arg_end};
    const intptr_t busy[] = {isc_arg_gds, isc_io_error, isc_arg_string, intptr_t("open"), isc_arg_string,
                             intptr_t("/x.fdb"), isc_arg_gds, isc_io_open_err, isc_arg_unix, EBUSY, isc_arg_end};
    const struct {
        const char *name;
        const intptr_t *status;
        bool attached;
        Failure kind;
    } cases[] = {
        {"login error at the attach", loginError, false, Failure::ServerUnreachable},
        {"login error of an open connection", loginError, true, Failure::Lost},
        {"lock time-out at the attach", lockTimeout, false, Failure::InUse},
        {"lock time-out in a transaction", lockTimeout, true, Failure::Conflict},
        {"device or resource busy", busy, false, Failure::InUse},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fb::classify(c.status, c.attached), c.kind) << c.name;
}

namespace {

// The engine's message of a status vector, as a failed call reports it.
std::string engineMessage(const std::vector<intptr_t> &vector)
{
    Firebird::IStatus *s = engine::master()->getStatus();
    s->setErrors(vector.data());
    const std::string text = fb::message(Firebird::FbException(s));
    s->dispose();
    return text;
}

} // namespace

// A server that cannot check a login (while it restarts) is said in
// Russian, the engine's text after it.
TEST(Failures, AServerThatCannotCheckTheLoginIsSaidInRussian)
{
    const std::string text = engineMessage({isc_arg_gds, isc_login_error, isc_arg_end});
    EXPECT_EQ(text.rfind("Сервер базы данных не смог проверить имя пользователя и пароль", 0), 0u) << text;
    EXPECT_NE(text.find("\nError occurred during login"), std::string::npos) << text;
    const std::string said = describeFailure(Error(text, Failure::ServerUnreachable));
    EXPECT_EQ(said.rfind("Сервер базы данных не отвечает.\n", 0), 0u) << said;
}

// A file the engine cannot use for a reason of the system that has no kind
// of its own: a Russian sentence names the file and the reason, in any
// locale, and the engine's text follows.
TEST(Failures, ASystemReasonOfTheEngineIsRussianAndNamesTheFile)
{
    QTemporaryDir dir;
    const QString tooLong = dir.filePath(QString(300, QLatin1Char('x')) + ".fdb");
    std::string text;
    EXPECT_EQ(attachFailure({tooLong, {}, {}}, &text), Failure::Other) << text;
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(first, "Не удалось открыть файл «" + tooLong.toStdString() + "»: слишком длинное имя файла.");
    EXPECT_NE(text.find("\nI/O error during \"open\" operation"), std::string::npos) << text;

    // The same through kesti-cli, under the C locale: the database named,
    // then the reason.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C");
    env.insert("LC_ALL", "C");
    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI), {"list", tooLong}, QString(), env);
    EXPECT_EQ(r.status, 1);
    const QString err = QString::fromUtf8(r.err);
    EXPECT_EQ(err.section('\n', 0, 0), "kesti-cli: не удалось открыть базу данных " + tooLong + ": Не удалось открыть файл «"
                                           + tooLong + "»: слишком длинное имя файла.");
}

// A database another program holds: kesti-cli names it and says why in
// Russian before the engine's text.
TEST(Failures, ListOfADatabaseAnotherProgramHoldsSaysSoInRussian)
{
    QTemporaryDir dir;
    const ConnectParams p{dir.filePath("kesti.fdb"), {}, {}};
    createDatabase(p);
    QDir(dir.path()).mkdir("lock");
    test::HeldByIsql other(p.database, dir.filePath("lock"));
    ASSERT_TRUE(other.attached()) << other.output();

    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI), {"list", p.database});
    EXPECT_EQ(r.status, 1);
    const QStringList lines = QString::fromUtf8(r.err).split('\n');
    EXPECT_EQ(lines.value(0), "kesti-cli: не удалось открыть базу данных " + p.database + ": "
                                  + QString::fromUtf8(failureReason(Failure::InUse)) + ".");
    EXPECT_TRUE(lines.value(1).contains(p.database)) << r.err.toStdString();   // the engine's own text
    EXPECT_TRUE(r.out.isEmpty());
    ASSERT_TRUE(other.release());
}

// The system's reasons are Russian whatever the locale; Qt's English texts
// of a file become them too; a code of no known meaning keeps its number.
TEST(Failures, SystemReasonsAreRussianInAnyLocale)
{
    EXPECT_EQ(shared::reasonOf(ENOSPC), "на диске не осталось места");
    EXPECT_EQ(shared::reasonOf(EACCES), "нет прав доступа");
    EXPECT_EQ(shared::reasonOf(EROFS), "файловая система доступна только для чтения");
    const std::string unknown = shared::reasonOf(9999);
    EXPECT_EQ(unknown.rfind("системная ошибка 9999 (", 0), 0u) << unknown;

    QTemporaryDir dir;
    QFile missing(dir.filePath("missing.json"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(shared::reasonOfText(missing.errorString().toStdString()), "нет такого файла или папки")
        << missing.errorString().toStdString();
    QFile folder(dir.path());
    EXPECT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_EQ(shared::reasonOfText(folder.errorString().toStdString()), "это папка, а не файл")
        << folder.errorString().toStdString();
    EXPECT_EQ(shared::reasonOfText("execvp: Permission denied"), "нет прав доступа");
    EXPECT_EQ(shared::reasonOfText("Unknown error"), "Unknown error");
}

} // namespace
