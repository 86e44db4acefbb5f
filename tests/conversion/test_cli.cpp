// kesti-cli convert run as a process on a database file.
#include "data/fb.h"
#include "tests/data/cli.h"
#include "tests/entry/db_support.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

// The outcome of one run, both streams decoded from UTF-8. The status stays -1 and the texts stay
// empty when the process did not start, crashed or ran past the time limit, so such a run matches
// no status the tests expect.
struct CliRun {
    int status = -1;
    QString out, err;
};

// Puts the subcommand before args and waits for the process to end. No shell stands in between, so
// an argument with spaces, or an empty one, arrives whole.
CliRun convert(const QStringList &args)
{
    const test::ProcessRun r = test::runProcess(QStringLiteral(KESTI_CLI_PATH), QStringList{"convert"} + args);
    return {r.status, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

class ConvertCommand : public ::testing::Test {
protected:
    // One source period: 1000000 in a table for the end rate and in one for the start rate, 310 in
    // an intra-year table.
    void SetUp() override
    {
        TDB db;
        refuseLinesOutOfRange(db);
        db.open(file.params());
        source = test::addPeriod(db, QStringLiteral("Фирма"));
        test::enter(db, "BALANS", {{"A111", 1000000}});
        test::enter(db, "BALANS_OLD", {{"A111", 1000000}});
        test::enter(db, "BALANS_10", {{"A111", 310}});
        // Closed before the command runs: the other process sees nothing but committed rows.
        db.close();
        id = QString::number(source);
    }
    // Opens a connection for this one query, so it reads what the command had committed when it
    // ended. A missing row and an empty column both give nullopt.
    std::optional<double> committed(const std::string &sql) { return test::Raw(file.params()).number(sql); }

    test::TempDatabase file;
    int source = 0;
    QString id;
};

TEST_F(ConvertCommand, PrintsTheNewPeriodWhoseFiguresAreCommitted)
{
    const CliRun r = convert({file.path, id, "--unit", "$ тыс. долл.", "--start", "3", "--end", "30"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Standard output has to be the new MAS_ID and nothing more than white space around it,
    // otherwise toInt fails.
    bool ok = false;
    const int newId = r.out.trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << r.out.toStdString();
    ASSERT_NE(newId, source);
    const std::string where = " where MAS_ID = " + std::to_string(newId);
    // BALANS takes the end rate, 1000000 / 30, and BALANS_OLD the start rate, 1000000 / 3.
    // Quotients are stored to four decimals, which is why an exact comparison holds.
    EXPECT_EQ(committed("select A111 from BALANS" + where), 33333.3333);
    EXPECT_EQ(committed("select A111 from BALANS_OLD" + where), 333333.3333);
    // Without --apr, --jul and --oct the intra-year tables are left out, though the source has a
    // BALANS_10 row.
    EXPECT_EQ(test::Raw(file.params()).count("BALANS_10", "MAS_ID = " + std::to_string(newId)), 0);
    // The column is compared as stored, in windows-1251 bytes.
    EXPECT_EQ(test::Raw(file.params()).bytes("select ED_IZM from BASIS" + where), "$ \xF2\xFB\xF1. \xE4\xEE\xEB\xEB.");

    // The intra-year rates, with a comma or a point.
    const CliRun intra = convert({file.path, id, "--unit", "", "--start", "2,5", "--end", "2.5", "--apr", "1",
                               "--jul", "1", "--oct", "0,5"});
    ASSERT_EQ(intra.status, 0) << intra.err.toStdString();
    const std::string where2 = " where MAS_ID = " + intra.out.trimmed().toStdString();
    // 1000000 / 2.5 checks the end rate given with a point; the next line, 310 / 0.5 = 620, checks
    // the October rate given with a comma.
    EXPECT_EQ(committed("select A111 from BALANS" + where2), 400000);
    EXPECT_EQ(committed("select A111 from BALANS_10" + where2), 620);
}

TEST_F(ConvertCommand, UsageErrorsAndFailures)
{
    // Status 2 is a command line refused as it stands; status 1 is a failure met with arguments
    // that are well formed.
    const struct {
        const char *name;
        QStringList args;
        int status;
        const char *message;   // part of standard error
    } cases[] = {
        {"no end rate", {file.path, id, "--unit", "руб.", "--start", "3"}, 2, "usage: kesti-cli convert"},
        {"zero rate", {file.path, id, "--unit", "руб.", "--start", "0", "--end", "30"}, 2, "больше \"0\""},
        {"letters", {file.path, id, "--unit", "руб.", "--start", "три", "--end", "30"}, 2, "недопустимые значения"},
        {"one intra-year rate", {file.path, id, "--unit", "руб.", "--start", "3", "--end", "30", "--apr", "2"}, 2,
         "--apr, --jul и --oct"},
        {"unknown option", {file.path, id, "--unit", "руб.", "--start", "3", "--end", "30", "--rate", "2"}, 2,
         "--rate"},
        {"MAS_ID not a number", {file.path, "x1", "--unit", "руб.", "--start", "3", "--end", "30"}, 2, "x1"},
        {"no such period", {file.path, "999", "--unit", "руб.", "--start", "3", "--end", "30"}, 1, "999"},
        {"unit outside windows-1251", {file.path, id, "--unit", "¥ тыс. иен", "--start", "3", "--end", "30"}, 1,
         "Поле \"Валюта баланса\": символ «¥» не может быть записан в кодировке windows-1251"},
        {"no database", {file.path + ".none", id, "--unit", "руб.", "--start", "3", "--end", "30"}, 1, "kesti-cli: "},
    };
    for (const auto &c : cases) {
        const CliRun r = convert(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
        // A caller takes standard output for the new MAS_ID, so a failed run must leave it empty.
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
    }
    EXPECT_EQ(test::Raw(file.params()).count("BASIS"), 1) << "nothing was created";

    // A quotient out of range: a failure that names the line; nothing of
    // the new period is stored, and the message says so.
    const CliRun r = convert({file.path, id, "--unit", "руб.", "--start", "1", "--end", "0,000000001"});
    // The rate itself is valid, hence status 1 and not 2: the failure comes from the division,
    // 1000000 / 0.000000001 = 1e15. BALANS_OLD at rate 1 would fit, so the message has to name
    // BALANS.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("BALANS")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("A111")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("ничего не записано")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(test::Raw(file.params()).count("BASIS"), 1);
}

} // namespace
