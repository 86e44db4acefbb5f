// kesti-cli show run as a process on a database file.
#include "data/catalogue.h"
#include "db_support.h"
#include "tests/data/cli.h"
#include "tests/data/server.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kesti;

namespace {

// Runs the show command as a child process on real database files and checks its exit status,
// standard output and standard error. runShow starts the process and turns its result into a
// CliRun; byColumn then checks the printed lines against the catalogue and maps them by column
// name. The ShowCommand tests share one database and one period, filled in the suite set-up before
// any of them runs, while the server test creates and removes a database of its own.
struct CliRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

// A run that reports -1 returns the untouched CliRun, without its error text, so a test expecting
// 0, 1 or 2 fails on the status.
CliRun runShow(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    const test::ProcessRun run = test::runProcess(QStringLiteral(KESTI_CLI_PATH), QStringList{"show"} + args, QString(), env);
    CliRun r;
    if (run.status == -1)
        return r;
    r.status = run.status;
    r.err = run.err.toStdString();
    // Output ending in a newline splits into one extra empty piece; dropping empty pieces keeps
    // the line count comparable with the column count.
    for (const QByteArray &l : run.out.split('\n'))
        if (!l.isEmpty())
            r.lines.push_back(l.toStdString());
    return r;
}

// Checks one line per column in catalogue order and returns column -> value.
std::map<std::string, std::string> byColumn(const CliRun &r, const char *table)
{
    const Table &def = kesti::table(table);
    std::map<std::string, std::string> m;
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value. The loop below therefore stops at the shorter of the two lists.
    EXPECT_EQ(r.lines.size(), def.columns.size()) << table;
    for (size_t i = 0; i < r.lines.size() && i < def.columns.size(); ++i) {
        const std::string &l = r.lines[i];
        const std::string name(def.columns[i].name);
        // A line without a space is a name with no value: find gives npos, so substr takes the
        // whole line. Otherwise the value starts after the first space and keeps any later ones.
        EXPECT_EQ(l.substr(0, l.find(' ')), name) << table << " line " << i;
        m[name] = l.find(' ') == std::string::npos ? std::string() : l.substr(l.find(' ') + 1);
    }
    return m;
}

class ShowCommand : public ::testing::Test {
protected:
    // Fills the shared file once for the suite. The connection is closed at the end, so this
    // process no longer holds the database when the child processes open it.
    static void SetUpTestSuite()
    {
        file = new test::TempDatabase;
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file->params());
        period = test::addPeriod(db, "ООО Ромашка");
        test::enter(db, "BALANS", {{"A111", 1.23456}, {"A112", 2.00004}, {"P410", 1000},
                                   {"P465", -500}, {"P621", 0.1}});
        test::enter(db, "FORMA3_OLD", {{"S010", 100}});
        test::enter(db, "FORMA3_POST", {{"S010", 20}});
        test::enter(db, "FORMA3_ISPOL", {{"S010", 5}});
        test::enter(db, "FORMA5_6", {{"S610", 1e12}, {"SPOST", 2e12}});
        db.close();
    }
    static void TearDownTestSuite()
    {
        // Destroying the TempDatabase also destroys its QTemporaryDir, which deletes the directory
        // with the database in it.
        delete file;
        file = nullptr;
    }
    static QString db() { return file->path; }
    static QString id() { return QString::number(period); }

    static test::TempDatabase *file;
    static int period;
};

test::TempDatabase *ShowCommand::file = nullptr;
int ShowCommand::period = 0;

TEST_F(ShowCommand, PrintsStoredAndCalculatedLinesInCatalogueOrder)
{
    const CliRun r = runShow({db(), id(), "BALANS"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto m = byColumn(r, "BALANS");
    EXPECT_EQ(m["MAS_ID"], std::to_string(period));
    EXPECT_EQ(m["A111"], "1.23456");   // stored exactly as typed
    // Calculated lines add amounts rounded to four decimals: 1.2346 + 2.0000 = 3.2346.
    EXPECT_EQ(m["A110"], "3.2346");
    EXPECT_EQ(m["A300"], "3.2346");
    EXPECT_EQ(m["A114"], "");          // empty stored line: nothing after the name
    // 1000 from P410 plus the negative P465 of -500.
    EXPECT_EQ(m["P490"], "500");
    EXPECT_EQ(m["P465"], "-500");
    EXPECT_EQ(m["P620"], "0.1");
    EXPECT_EQ(m["P1"], "0.1");
    // Nothing was entered for this calculated line, so it prints 0, unlike the empty stored line
    // A114.
    EXPECT_EQ(m["A260"], "0");
    EXPECT_EQ(m["A4"], "3.2346");

    // Plain notation for large and negative amounts, and a lower-case name.
    const CliRun f56 = runShow({db(), id(), "forma5_6"});
    ASSERT_EQ(f56.status, 0) << f56.err;
    auto m56 = byColumn(f56, "FORMA5_6");
    EXPECT_EQ(m56["S660"], "1000000000000");
    // The 1e12 of S610 less the 2e12 of SPOST.
    EXPECT_EQ(m56["SPER"], "-1000000000000");
    EXPECT_EQ(m56["SPOST"], "2000000000000");
}

TEST_F(ShowCommand, ClosingTableFromItsCompanionsEvenWithoutARow)
{
    const CliRun r = runShow({db(), id(), "FORMA3"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto m = byColumn(r, "FORMA3");
    EXPECT_EQ(m["MAS_ID"], "");        // the period has no FORMA3 row
    // 100 from FORMA3_OLD plus 20 from FORMA3_POST less 5 from FORMA3_ISPOL. S079 totals the
    // section, where S010 is the only line with an amount.
    EXPECT_EQ(m["S010"], "115");
    EXPECT_EQ(m["S079"], "115");
    EXPECT_EQ(m["S020"], "0");

    const CliRun none = runShow({db(), id(), "FORMA4_OSN"});   // no row, no calculated lines
    ASSERT_EQ(none.status, 0) << none.err;
    for (const auto &[column, value] : byColumn(none, "FORMA4_OSN"))
        EXPECT_EQ(value, "") << column;

    // A missing row is said in one line on standard error; a stored row
    // is printed without a word.
    for (const CliRun *run : {&r, &none})
        EXPECT_EQ(run->err, "kesti-cli: за период с MAS_ID " + std::to_string(period) + " в таблице "
                                + (run == &r ? "FORMA3" : "FORMA4_OSN")
                                + " нет строки; незаполненные строки формы считаются нулями\n");
    EXPECT_EQ(runShow({db(), id(), "BALANS"}).err, "");
}

TEST_F(ShowCommand, RefusesBadArguments)
{
    struct Case {
        QStringList args;
        int status;
    };
    // Status 1 is for a well-formed request that cannot be met: an unknown or refused table, an
    // absent period, a missing file. Status 2 is for a wrong number of arguments or a period that
    // is not a number.
    const Case cases[] = {
        {{db(), id(), "NO_SUCH_TABLE"}, 1},
        {{db(), id(), "BASIS"}, 1},
        {{db(), "999999", "BALANS"}, 1},
        {{db() + ".missing", id(), "BALANS"}, 1},
        {{db(), id()}, 2},
        {{db(), id(), "BALANS", "extra"}, 2},
        {{}, 2},
        {{db(), "x1", "BALANS"}, 2},
    };
    for (const Case &c : cases) {
        const CliRun r = runShow(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.lines.empty()) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.empty()) << c.args.join(' ').toStdString();
    }
}

// A database that cannot be opened is named, with the Russian reason
// before the engine's own text.
TEST_F(ShowCommand, DatabaseFailuresSayWhyInRussian)
{
    const QString notADatabase = db() + ".txt";
    {
        // The inner block closes the file, and so flushes the text, before the child process reads
        // it.
        QFile f(notADatabase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    struct Case {
        QString database;
        const char *reason;
    };
    const Case cases[] = {
        {db() + ".missing", "Файл базы данных не найден."},
        {notADatabase, "Файл не является базой данных."},
        {"127.0.0.1/1:/nowhere/kesti.fdb", "Сервер базы данных не отвечает."},   // nobody on port 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        const CliRun r = runShow({c.database, id(), "BALANS"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.lines.empty());
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(first, "kesti-cli: не удалось открыть базу данных " + c.database.toStdString() + ": " + c.reason);
        // A first newline in the last position would mean that nothing follows the Russian reason.
        EXPECT_NE(r.err.find('\n'), r.err.size() - 1) << "the engine's own text follows";
    }
    QFile::remove(notADatabase);
}

} // namespace

namespace {

// On a server the command takes the credentials from Firebird's own
// ISC_USER and ISC_PASSWORD, and refuses the database without them.
TEST(ShowCommandRemote, ReadsThroughTheServerWithFirebirdCredentials)
{
    const test::TestServer fb = test::testServer();
    if (!fb.present())
        GTEST_SKIP() << "no Firebird server configured";
    const QString password = fb.password;
    const QString file = fb.newFile("entry-show");
    const ConnectParams params = fb.params(file);
    createDatabase(params);
    // Deletes the database file on every way out of the test, including a failed assertion or an
    // exception. It is declared before the block with the TDB, so the connection is gone before
    // the file is removed.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } cleanup{file};
    int period = 0;
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(params);
        period = test::addPeriod(db, "ООО Сервер");
        test::enter(db, "FORMA5_1_OLD", {{"S110", 1000}});
        test::enter(db, "FORMA5_1_POL", {{"S110", 400}});
        test::enter(db, "FORMA5_1_POG", {{"S110", 300}});
        db.close();
    }
    // The credentials go into a copy of the environment handed to the child, so this process's own
    // variables stay as they were.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", password);
    const QStringList args{params.database, QString::number(period), "FORMA5_1"};
    const CliRun r = runShow(args, env);
    EXPECT_EQ(r.status, 0) << r.err;
    // 1000 from the OLD table plus 400 from POL less 300 from POG.
    EXPECT_EQ(byColumn(r, "FORMA5_1")["S110"], "1100");

    // The user name stays set, so this run lacks the password alone.
    env.remove("ISC_PASSWORD");
    const CliRun refused = runShow(args, env);
    EXPECT_EQ(refused.status, 1);
    // The reason, and how to give the server a user name and password.
    EXPECT_NE(refused.err.find("Неверное имя пользователя или пароль."), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("ISC_USER"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("ISC_PASSWORD"), std::string::npos) << refused.err;
}

} // namespace
