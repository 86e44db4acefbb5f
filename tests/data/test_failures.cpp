// Each way a connection can fail has its own kind and a Russian reason.
#include "dbtest.h"
#include "server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
    // The junk files differ in length: 15 bytes are too short for a database page, while 64 KiB
    // can be read as full pages with wrong contents.
    big.write(QByteArray(64 * 1024, 'x'));
    big.close();
    QDir(dir.path()).mkdir("folder.fdb");

    // An empty name counts as a missing file, and a folder as something that is not a database.
    // The last name has the form host/port:path; port 1 on the loopback address normally has no
    // listener, so the connection is refused without a server.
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
        {QStringLiteral("127.0.0.1/1:/tmp/x.fdb"), Failure::ServerUnreachable},
    };
    for (const auto &c : cases) {
        std::string text;
        EXPECT_EQ(attachFailure({c.database, "SYSDBA", "x"}, &text), c.kind) << c.database.toStdString() << ": " << text;
        // The engine's own text follows the reason.
        const std::string said = describeFailure(Error(text, c.kind));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the reason.
        EXPECT_EQ(said.rfind(failureReason(c.kind), 0), 0u) << said;
        EXPECT_NE(said.find(text), std::string::npos) << said;
    }
}

// Another program holding the file: isql, an engine of its own with a lock
// folder of its own, keeps it open until its input ends.
TEST(Failures, AFileOpenedByAnotherProgramIsInUse)
{
    QTemporaryDir dir;
    const ConnectParams p{dir.filePath("kesti.fdb"), {}, {}};
    createDatabase(p);
    QDir(dir.path()).mkdir("lock");
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start("isql-fb", {"-q", p.database});
    ASSERT_TRUE(other.waitForStarted());
    // The input channel stays open after the statement, so isql waits for more and keeps its
    // attachment.
    other.write("select 'attached' from rdb$database;\n");
    QByteArray out;
    // Output may arrive in pieces, so it is gathered until the selected word appears. That word
    // proves the other program is attached; trying to open earlier could succeed and fail the
    // test.
    while (!out.contains("attached") && other.waitForReadyRead(10000))
        out += other.readAll();
    ASSERT_TRUE(out.contains("attached")) << out.toStdString();

    std::string text;
    EXPECT_EQ(attachFailure(p, &text), Failure::InUse) << text;
    // End of input makes isql leave. The same parameters then open the file, which shows that the
    // refusal came from the other program and not from the database.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000));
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

} // namespace
