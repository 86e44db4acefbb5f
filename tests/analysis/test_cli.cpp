// kesti-cli import, export, list and report run as processes: the JSON
// form round-trips, a refused file changes nothing, usage errors give 2.
#include "support.h"

#include "tests/data/dbtest.h"
#include "tests/data/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kesti;
using test::CliRun;
using test::runCli;

namespace {

// KESTI_DEMO_PATH must expand to a quoted literal, because QStringLiteral builds its string at
// compile time and takes no run-time value.
QString demoFile() { return QStringLiteral(KESTI_DEMO_PATH); }

// Each test gets a fixture of its own, hence a fresh folder and an empty database. The tests act
// through runCli and look at the exit status, the output lines and the error text; what one
// command leaves for the next is kept in the database file, so the order of calls within a test
// matters.
class CliFile : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // database.
    void SetUp() override { ASSERT_EQ(runCli({"create-db", db()}).status, 0); }
    QString db() const { return dir.filePath("kesti.fdb"); }
    // Gives the path of a file in the fixture's folder holding exactly these bytes. The QFile
    // closes as it goes out of scope, so the text is flushed before the caller starts a process on
    // it. A second call with the same name replaces the content. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString write(const char *name, const QByteArray &text)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }
    // Deletes the folder with the database and all written files when the fixture goes.
    QTemporaryDir dir;
};

} // namespace

TEST_F(CliFile, DemoPeriodImportsExportsAndRoundTrips)
{
    const CliRun imp = runCli({"import", db(), demoFile()});
    ASSERT_EQ(imp.status, 0) << imp.err.toStdString();
    // Import prints one line, the new period's id. The size is asserted first because the next
    // line indexes the list.
    ASSERT_EQ(imp.out.size(), 1);
    const QString id = imp.out[0];

    const CliRun exp = runCli({"export", db(), id});
    ASSERT_EQ(exp.status, 0) << exp.err.toStdString();
    const QByteArray exported = exp.out.join('\n').toUtf8();
    QFile demo(demoFile());
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // Parsed documents are compared, not bytes, so spacing and the order of keys in the demo file
    // do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(exported), QJsonDocument::fromJson(demo.readAll()));

    // The export imports again as a second, identical period.
    const CliRun again = runCli({"import", db(), write("again.json", exported)});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_NE(again.out.value(0), id);
    // Here the text itself must match line for line, although the two ids differ: an export must
    // not carry the id of its period.
    EXPECT_EQ(runCli({"export", db(), again.out.value(0)}).out, exp.out);

    const CliRun list = runCli({"list", db()});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.out, (QStringList{id + "\t2004-01-01\t2004-12-31\tООО «Северный ветер»\tтыс. руб.",
                                     again.out.value(0) + "\t2004-01-01\t2004-12-31\tООО «Северный ветер»\tтыс. руб."}));

    // The demo balance sheet balances at every date.
    for (const char *table : {"BALANS", "BALANS_OLD", "BALANS_04", "BALANS_07", "BALANS_10"}) {
        const CliRun show = runCli({"show", db(), id, table});
        ASSERT_EQ(show.status, 0);
        QString a300, p700;
        for (const QString &l : show.out) {
            // "A300 " is five characters with its space, so mid(5) leaves the amount as printed.
            // The two totals are then compared as text.
            if (l.startsWith("A300 "))
                a300 = l.mid(5);
            if (l.startsWith("P700 "))
                p700 = l.mid(5);
        }
        // Without this check a table that printed neither line would pass, as two empty strings
        // are equal.
        EXPECT_FALSE(a300.isEmpty());
        EXPECT_EQ(a300, p700) << table;
    }
}

TEST_F(CliFile, EveryAnalysisOfTheDemoPeriodWritesItsPage)
{
    const QString id = runCli({"import", db(), demoFile()}).out.value(0);
    QTemporaryDir work;
    // A report needs the Temp folder to exist in its working folder; it fails when there is none.
    QDir(work.path()).mkpath("Temp");
    const CliRun names = runCli({"analyses"});
    ASSERT_EQ(names.status, 0);
    // A lower bound, so that an empty or cut list cannot make the loop below pass without running
    // reports.
    ASSERT_GE(names.out.size(), 11);
    for (const QString &action : names.out) {
        const CliRun r = runCli({"report", db(), id, action, "--workdir", work.path()});
        ASSERT_EQ(r.status, 0) << action.toStdString() << ": " << r.err.toStdString();
        // The two lines are the path of the written page and its title, which opens with the
        // firm's name.
        ASSERT_EQ(r.out.size(), 2);
        EXPECT_TRUE(r.out[0].startsWith(work.path() + "/Temp/"));
        EXPECT_TRUE(QFile::exists(r.out[0]));
        EXPECT_TRUE(r.out[1].startsWith("ООО «Северный ветер» - "));
    }
}

// The demo firm's statements tie together, so that its pages read as one
// firm's: costs by element are the costs of form 2, form 5's cost less
// amortisation is what the balance carries, each activity's cash lines add
// up to the totals, and no quarter of the year has prices falling.
TEST_F(CliFile, DemoPeriodsFormsAgreeWithEachOther)
{
    const QString id = runCli({"import", db(), demoFile()}).out.value(0);
    QTemporaryDir work;
    QDir(work.path()).mkpath("Temp");
    // Runs one analysis and gives the rows of the page it wrote. A failed run is recorded by
    // EXPECT and does not stop the test, so callers check what they found before indexing it.
    const auto page = [&](const char *action) {
        const CliRun r = runCli({"report", db(), id, action, "--workdir", work.path()});
        EXPECT_EQ(r.status, 0) << action << ": " << r.err.toStdString();
        return test::pageRows(r.out.value(0));
    };
    const auto number = [](const QString &cell) {
        return cell == "-" ? 0.0 : QString(cell).replace(',', '.').toDouble();
    };

    // Break-even: margin less fixed costs is the profit from sales.
    const std::vector<QStringList> breakEven = page("T3_06");
    EXPECT_EQ(test::rowOf(breakEven, "9. Прибыль"), test::rowOf(breakEven, "Справочно: прибыль"));
    // Two captions that are both missing would compare equal above, so the row must also hold
    // something.
    EXPECT_FALSE(test::rowOf(breakEven, "9. Прибыль").isEmpty());

    // Intangibles: cost less amortisation is line 110 at both dates.
    const std::vector<QStringList> intangibles = page("T6_10");
    const QStringList onBalance = test::rowOf(intangibles, "1. Нематериальные");
    const QStringList cost = test::rowOf(intangibles, "2. Первоначальная");
    const QStringList amortisation = test::rowOf(intangibles, "3. Амортизация");
    ASSERT_EQ(onBalance.size(), 3);
    ASSERT_EQ(cost.size(), 3);
    ASSERT_EQ(amortisation.size(), 3);
    // Only the first two of the three cells are compared. The comparison has no tolerance: demo
    // amounts with fractions could fail by rounding alone, as 0.3 - 0.1 is not exactly 0.2 in
    // doubles.
    for (int date = 0; date < 2; ++date)
        EXPECT_EQ(number(cost[date]) - number(amortisation[date]), number(onBalance[date])) << date;

    // Fixed assets: the residual value of form 5 is line 120 at both dates.
    const QStringList residual = test::rowOf(page("T6_12"), "3. Остаточная");
    const QStringList line120 = test::rowOf(page("T2_02"), "1.2. Основные средства");
    ASSERT_EQ(residual.size(), 3);
    ASSERT_GE(line120.size(), 2);
    EXPECT_EQ(residual.mid(0, 2), line120.mid(0, 2));

    // Cash flow: every receipt and payment line is the sum of its activities.
    int lines = 0;
    for (const QStringList &row : page("T5_02")) {
        bool amount = false;
        // Short rows leave amount false, and the test below then stops before it reads row[2]. A
        // dash or a number with a decimal comma does not parse here either, so such rows are
        // passed over.
        if (row.size() >= 5)
            QString(row[1]).toDouble(&amount);
        // The mark for a column that does not apply is matched both as the Latin letter and as the
        // Cyrillic one that looks the same.
        if (!amount || row[2] == "X" || row[2] == "Х" || row[0].startsWith("справочно"))
            continue;
        EXPECT_EQ(number(row[1]), number(row[2]) + number(row[3]) + number(row[4])) << row[0].toStdString();
        ++lines;
    }
    // Guards the filter above: if the page's layout changed and the rows were all skipped, the
    // sums would pass unchecked.
    EXPECT_GE(lines, 20);

    // Quarterly price indices: the fourth is what the year's leaves over the
    // first three, and none of the four is a fall of prices.
    const QStringList index = test::rowOf(page("T3_11"), "Индекс инфляции за квартал");
    ASSERT_EQ(index.size(), 7);
    // The quarters are the first four of the seven cells. A dash reads as 0 and therefore fails as
    // well.
    for (int q = 0; q < 4; ++q)
        EXPECT_GE(number(index[q]), 1.0) << q;
}

TEST_F(CliFile, RefusedFilesNameTheirFaultAndWriteNothing)
{
    struct Case {
        const char *json;
        const char *named;   // what the message names
    };
    // Many of these files have a second fault, such as no dates at all, yet the message must still
    // contain the name given here. In the case of two lines of 9e14, the sum of 1.8e15 is what
    // goes beyond the limit, so the calculated line A110 is named and not the lines that were
    // entered.
    const Case cases[] = {
        {R"({"tables": {"BALANZ": {}}})", "BALANZ"},
        {R"({"tables": {"BALANS": {"A999": 1}}})", "A999"},
        {R"({"tables": {"BALANS": {"A110": 1}}})", "A110"},          // a calculated line
        {R"({"tables": {"FORMA3": {"S010": 1}}})", "FORMA3.S010"},   // closing balance, never stored
        {R"({"tables": {"BALANS": {"MAS_ID": 7}}})", "MAS_ID"},
        {R"({"tables": {"BALANS": {"A111": "12"}}})", "A111"},
        {R"({"period": {"START": "2004-13-01"}})", "START"},
        {R"({"period": {"END": "31.12.2004"}})", "END"},
        {R"({"period": {"RABOT": 1.5}})", "RABOT"},
        {R"({"period": {"MAS_ID": 3}})", "MAS_ID"},
        {R"({"period": {"COLOUR": 3}})", "COLOUR"},
        {R"({"period": {"ED_IZM": "слишком длинная единица"}})", "ED_IZM"},
        {R"({"period": {"FIRM_NAME": "日本"}})", "FIRM_NAME"},
        {R"({"periods": {}})", "periods"},
        {R"({"period": {"START": "2004-01-01", "END": "2004-12-31"},
             "tables": {"BALANS": {"A111": 1e300}}})", "A111"},                  // beyond the amounts
        {R"({"period": {"START": "2004-01-01", "END": "2004-12-31"},
             "tables": {"BALANS": {"A111": 9e14, "A112": 9e14}}})", "A110"},     // a total beyond them
        {R"({"tables": [1]})", "tables"},
        {"{\"period\": {", "JSON"},
        // what the register's own fields refuse
        {R"({"period": {"START": "2004-01-01", "END": "2004-12-31", "DECIMAL": 99}})", "DECIMAL"},
        {R"({"period": {"START": "2004-01-01", "END": "2004-12-31", "R_K": -5}})", "R_K"},
        {R"({"period": {"START": "2004-01-01", "END": "2004-12-31", "R_P": -1}})", "R_P"},
        {R"({"period": {"START": "2004-12-31", "END": "2004-01-01"}})", "END"},
        {R"({"period": {"END": "2004-12-31"}})", "START"},
        {R"({"period": {"START": "2004-01-01", "END": null}})", "END"},
        {R"({})", "START"},
    };
    // A good period first, so that the database is not empty.
    ASSERT_EQ(runCli({"import", db(), demoFile()}).status, 0);
    // Taken after the good import and compared after the whole loop, so a period left by any one
    // of the refused files would show.
    const QStringList before = runCli({"list", db()}).out;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const CliRun r = runCli({"import", db(), write("bad.json", c.json)});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
    }
    EXPECT_EQ(runCli({"list", db()}).out, before);
    // The list shows only the register, so the table is counted directly: BALANS must hold the
    // demo period's single row and none left behind by a refused import. This connection is opened
    // after the last command has ended, as an embedded engine keeps the file to itself.
    test::Raw raw({db(), QString(), QString()});
    EXPECT_EQ(raw.count("BALANS"), 1);
}

// Only a regular file of a period's size is read: a device, a FIFO or a
// huge file is refused at once, before a byte of it is taken.
TEST_F(CliFile, ImportReadsOnlyARegularFileOfAPeriodsSize)
{
    // Reached through a link with an ordinary name, so the check has to follow the link to what it
    // points at. Reading this device would never come to an end.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("z.json")));
    const QString fifo = dir.filePath("fifo.json");
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath("huge.json");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit: 16 * 1024 * 1024 is 16777216, and the file has 16777217. The
        // inner block closes it before the command runs.
        ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1));   // sparse: no disk is used
    }
    const struct {
        QString file;
        const char *says;
    } cases[] = {
        {dir.filePath("z.json"), "не обычный файл"},
        {fifo, "не обычный файл"},
        {dir.path(), "не обычный файл"},
        {huge, "больше 16 МБ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QElapsedTimer t;
        t.start();
        const CliRun r = runCli({"import", db(), c.file});
        // In milliseconds, and including the start of the process. The bound is wide because it
        // has to tell a refusal from a hang, not measure speed.
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    test::Raw raw({db(), QString(), QString()});
    // Nothing was imported before the cases here, so the register itself must still be empty.
    EXPECT_EQ(raw.count("BASIS"), 0);
}

// One period, one line: control characters of a stored text are escaped,
// every other character is listed as stored.
TEST_F(CliFile, ListEscapesControlCharactersOfTexts)
{
    // In a raw literal the backslashes reach the JSON parser untouched. It turns them into a line
    // feed, a tab, the character 1 and, from the doubled backslash, a plain backslash followed by
    // n.
    const QByteArray json = R"({"period": {"START": "2004-01-01", "END": "2004-12-31",
        "FIRM_NAME": "ООО \"Ветер\"\nвторая\tстрока\u0001 \\n", "ED_IZM": "тыс.\rруб."}})";
    const CliRun imp = runCli({"import", db(), write("odd.json", json)});
    ASSERT_EQ(imp.status, 0) << imp.err.toStdString();
    const CliRun plain = runCli({"import", db(), demoFile()});
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    const CliRun r = runCli({"list", db()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The stored line feed is printed as backslash and n, and so is the stored backslash with its
    // n, because a backslash is not escaped itself. The list is thus for reading: its texts cannot
    // be turned back into the stored ones without doubt. The second line shows quotes and Cyrillic
    // letters left alone.
    EXPECT_EQ(r.out, (QStringList{imp.out.value(0) + "\t2004-01-01\t2004-12-31\tООО \"Ветер\"\\nвторая\\tстрока\\x01 "
                                                     "\\n\tтыс.\\rруб.",
                                  plain.out.value(0) + "\t2004-01-01\t2004-12-31\tООО «Северный ветер»\tтыс. руб."}));
}

TEST_F(CliFile, UsageErrorsGiveTwoOtherFailuresOne)
{
    struct Case {
        QStringList args;
        int status;
    };
    const QString missing = dir.filePath("none.fdb");
    // No period is imported in this test. The cases expecting 2 therefore also demand that
    // arguments are checked before the period is looked up: with "1" and T9_99, a lookup first
    // would fail as a missing period and give 1.
    const Case cases[] = {
        {{"import", db()}, 2},
        {{"export", db(), "x"}, 2},
        {{"list"}, 2},
        {{"report", db(), "1"}, 2},
        {{"report", db(), "one", "T2_02"}, 2},
        {{"report", db(), "1", "T9_99"}, 2},
        {{"report", db(), "1", "T2_02", "--colour"}, 2},
        {{"report", db(), "1", "T2_02", "--workdir"}, 2},
        {{"analyses", "x"}, 2},
        {{"import", db(), dir.filePath("none.json")}, 1},
        {{"export", db(), "42"}, 1},
        {{"report", db(), "42", "T2_02", "--workdir", dir.path()}, 1},
        {{"report", db(), "1", "T2_02", "--workdir", dir.filePath("nowhere")}, 1},
        {{"list", missing}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // Listing a database that is not there must not create it.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(CliFile, ARelativeDatabasePathIsTheStartingFoldersFile)
{
    const QString id = runCli({"import", db(), demoFile()}).out.value(0);
    QTemporaryDir work;
    QDir(work.path()).mkpath("Temp");
    // The last argument is the folder the process starts in. It differs from --workdir, so the
    // relative name is found only if it is resolved against the starting folder.
    const CliRun r = runCli({"report", "kesti.fdb", id, "T2_03", "--workdir", work.path()}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.value(0), work.path() + "/Temp/2-03");
    // A path resolved against the working folder might have left a new database there.
    EXPECT_FALSE(QFile::exists(work.filePath("kesti.fdb")));
}

// A working folder without Temp/ gets what the pages need, as the first
// start makes it: the liquidity page finds its picture beside it. Where
// Temp cannot be made the command says so and writes nothing.
TEST_F(CliFile, ReportMakesTheTempFolderAPageNeeds)
{
    const QString id = runCli({"import", db(), demoFile()}).out.value(0);
    QTemporaryDir work;
    const CliRun r = runCli({"report", db(), id, "T2_04", "--workdir", work.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.value(0), work.filePath("Temp/2-04"));
    QFile page(r.out.value(0));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("Images/2-4.gif"));
    EXPECT_GT(QFileInfo(work.filePath("Temp/Images/2-4.gif")).size(), 0);

    QTemporaryDir blocked;
    QFile file(blocked.filePath("Temp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const CliRun refused = runCli({"report", db(), id, "T2_04", "--workdir", blocked.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Temp")) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
}

// On a server the commands take the credentials from Firebird's own
// ISC_USER and ISC_PASSWORD, never from the command line.
TEST(CliRemote, ImportReportAndExportThroughTheServer)
{
    const test::TestServer fb = test::testServer();
    if (!fb.present())
        GTEST_SKIP() << "no Firebird server configured";
    const QString password = fb.password;
    const QString file = fb.newFile("analysis-cli");
    // Two names for one database: this one is what the commands connect to, while file is the path
    // that is deleted at the end.
    const QString database = fb.params(file).database;
    createDatabase(fb.params(file));
    // A destructor does the removal so that it also happens when an ASSERT below returns from the
    // test early.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } cleanup{file};
    // Starts from the full system environment, so that the child keeps the settings it needs to
    // run; the two inserts replace values that may already be set.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", password);

    const CliRun imp = runCli({"import", database, demoFile()}, QString(), env);
    ASSERT_EQ(imp.status, 0) << imp.err.toStdString();
    QTemporaryDir work;
    QDir(work.path()).mkpath("Temp");
    const CliRun rep = runCli({"report", database, imp.out.value(0), "T6_01", "--workdir", work.path()}, QString(), env);
    ASSERT_EQ(rep.status, 0) << rep.err.toStdString();
    const auto rows = test::valueRows(rep.out.value(0));
    // Asserted before rows[16], the last of the 17 rows, is read.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[16], (QStringList{"1500", "1600", "1600", "1500", "100,00", "-"}));
    EXPECT_EQ(runCli({"export", database, imp.out.value(0)}, QString(), env).status, 0);

    // Comes after the commands that must succeed, since they share env. The user name stays, so it
    // is the lack of a password alone that has to give 1 and a message.
    env.remove("ISC_PASSWORD");
    const CliRun refused = runCli({"list", database}, QString(), env);
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.err.isEmpty());
}
