// kesti-cli import-efiling run as a process on real database files, and
// killed in the middle of a run.
#include "data/schema.h"
#include "tests/data/cli.h"
#include "tests/data/dbtest.h"
#include "tests/import/support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

// Runs the import command as a child process and checks its exit status, its printed lines and the
// rows it leaves in the database. Each fixture test imports into the database of params() and
// reads it back through test::Raw, independently of the command. Standard output carries a path, a
// tab, then the new MAS_ID or the reason the entry was not imported. Status 0 means that nothing
// was refused, 1 that something was, 2 that the arguments were wrong. The last test starts
// QProcess itself, because it has to kill the child midway.
test::ProcessRun cli(const QStringList &args) { return test::runProcess(QStringLiteral(KESTI_CLI), args); }

// Skipping empty parts drops the piece after the final line break, so the list's size is the
// number of lines printed.
QStringList lines(const QByteArray &out) { return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

class ImportCommand : public test::DbTest {
protected:
    QString db() const { return params().database; }
    // BASIS holds one row per period, so its row count is the number of periods stored.
    double periods() { return test::Raw(params()).count("BASIS"); }
};

TEST_F(ImportCommand, OneFilePrintsItsMasIdLast)
{
    const test::ProcessRun r = cli({"import-efiling", db(), test::samplePath(1)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 2) << r.out.toStdString();
    // A single file gives two lines, "path TAB id" and the id alone; both must carry the same
    // MAS_ID.
    EXPECT_EQ(out[0], test::samplePath(1) + QLatin1Char('\t') + out[1]);
    EXPECT_EQ(test::Raw(params()).count("BALANS", "MAS_ID = " + out[1].toStdString()), 1);
    // A failed check digit is only a warning: the status stays 0 and the text goes to stderr, away
    // from the lines with the ids.
    EXPECT_TRUE(r.err.contains("Контрольное число ИНН 7701234567 не сходится")) << r.err.toStdString();
}

// Each file is a period of its own: a refused file refuses only itself.
TEST_F(ImportCommand, FilesAndFoldersEachInTheirOwnTransaction)
{
    QTemporaryDir folder;
    QFile::copy(test::samplePath(2), folder.filePath(QStringLiteral("b.xml")));
    // The sample is edited as decoded text and encoded back to windows-1251. Named a.xml, it comes
    // before b.xml, which shows that the run goes on after a refusal.
    QString bad = test::sampleText(1);
    bad.replace(QStringLiteral("ОКЕИ=\"384\""), QStringLiteral("ОКЕИ=\"999\""));
    const QString badPath = test::writeFile(folder, QStringLiteral("a.xml"), test::windows1251(bad));

    const test::ProcessRun r = cli({"import-efiling", db(), test::samplePath(1), folder.path()});
    EXPECT_EQ(r.status, 1);
    const QStringList out = lines(r.out);
    // One line for each of the three files; the bare id that ends a run over a single file is not
    // printed here.
    ASSERT_EQ(out.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(out[0].startsWith(test::samplePath(1) + QLatin1Char('\t')));
    EXPECT_TRUE(out[1].startsWith(badPath + QStringLiteral("\tотказ: Недопустимая единица измерения"))) << out[1].toStdString();
    EXPECT_TRUE(out[2].startsWith(folder.filePath(QStringLiteral("b.xml")) + QLatin1Char('\t')));
    EXPECT_TRUE(r.err.contains("«999»")) << r.err.toStdString();
    EXPECT_EQ(periods(), 2);
}

// A folder's every entry is named, one line each: what is not a file of
// statements with the reason it is passed over, a name with a line break
// written with \n.
TEST_F(ImportCommand, FolderNamesEveryEntryOneLineEach)
{
    QTemporaryDir folder;
    const QString f = folder.path();
    ASSERT_TRUE(QFile::copy(test::samplePath(1), f + QStringLiteral("/a\nb.xml")));
    // Opening a FIFO to read blocks until a writer comes, so a command that simply opened it would
    // hang. The name decides the outcome: pipe.xml is refused, pipe is only passed over.
    ASSERT_EQ(::mkfifo(QFile::encodeName(f + QStringLiteral("/pipe.xml")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(f + QStringLiteral("/pipe")).constData(), 0600), 0);
    // loop1 and loop2 point at each other and never resolve; loop.xml enters the same circle under
    // a name that would be imported.
    ASSERT_TRUE(QFile::link(QStringLiteral("loop2"), f + QStringLiteral("/loop1")));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop1"), f + QStringLiteral("/loop2")));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop1"), f + QStringLiteral("/loop.xml")));
    // A link to the folder itself: followed, it would list the same entries again and again.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), f + QStringLiteral("/up")));
    ASSERT_TRUE(QDir(f).mkdir(QStringLiteral("x.xml")));
    ASSERT_TRUE(QFile::copy(test::samplePath(2), f + QStringLiteral("/x.xml/inner.xml")));
    test::writeFile(folder, QStringLiteral("statements.zip"), "PK\x03\x04");

    const test::ProcessRun r = cli({"import-efiling", db(), f});
    ASSERT_NE(r.status, -1) << "did not end";
    EXPECT_EQ(r.status, 1) << r.err.toStdString();   // pipe.xml and loop.xml are refused
    const QString out = QString::fromUtf8(r.out);
    const QString e = QRegularExpression::escape(f);
    // Patterns in the order of the output, since the ids are not known beforehand. Four
    // backslashes in the source are two in the pattern and match the single one printed before
    // "n".
    const QStringList expected = {
        e + QStringLiteral("/a\\\\nb.xml\t[0-9]+"),
        e + QStringLiteral("/loop.xml\tотказ: Не удалось прочитать файл «.*/loop.xml»: ссылка ведет по кругу."),
        e + QStringLiteral("/loop1\tпропущен: ссылка ведет по кругу"),
        e + QStringLiteral("/loop2\tпропущен: ссылка ведет по кругу"),
        e + QStringLiteral("/pipe\tпропущен: это именованный канал \\(FIFO\\), а не файл"),
        e + QStringLiteral("/pipe.xml\tотказ: Не удалось прочитать файл «.*/pipe.xml»: это именованный канал \\(FIFO\\), а не файл."),
        e + QStringLiteral("/statements.zip\tотказ: Файл «.*/statements.zip» не является архивом ZIP\\."),
        e + QStringLiteral("/up\tпропущен: ссылка на папку.*"),
        e + QStringLiteral("/x.xml\tпропущен: это папка, а не файл; файлы в ней просмотрены"),
        e + QStringLiteral("/x.xml/inner.xml\t[0-9]+"),
    };
    const QStringList got = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Asserted, not just expected: the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), expected.size()) << r.out.toStdString();
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(expected[i])).match(got[i]).hasMatch())
            << got[i].toStdString() << "\n  expected " << expected[i].toStdString();
    EXPECT_EQ(periods(), 2);
}

TEST_F(ImportCommand, DryRunPrintsTheValuesAndWritesNothing)
{
    const test::ProcessRun r = cli({"import-efiling", db(), test::samplePath(2), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    EXPECT_TRUE(out.contains(QStringLiteral("BASIS FIRM_NAME АО «Лютик»")));
    EXPECT_TRUE(out.contains(QStringLiteral("BALANS P460 -60")));
    EXPECT_TRUE(out.contains(QStringLiteral("FORMA4 S250 170")));
    // A dry run prints its warnings on standard output among the values.
    EXPECT_TRUE(out.contains(QStringLiteral("предупреждение: Контрольное число ИНН 7702345678 не сходится")));
    EXPECT_EQ(periods(), 0);
}

TEST_F(ImportCommand, UsageErrors)
{
    EXPECT_EQ(cli({"import-efiling", db()}).status, 2);
    EXPECT_EQ(cli({"import-efiling", db(), test::samplePath(1), "--json"}).status, 2);
    const test::ProcessRun missing = cli({"import-efiling", db(), path("none.xml")});
    // The arguments are well formed and only the file is missing, so the status is 1 and not 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("Не удалось прочитать файл")) << missing.err.toStdString();
    EXPECT_EQ(periods(), 0);
}

// Killed at any moment of a run over many files, the database holds whole
// periods only: every period has all the rows its file gives, no row is
// without its period.
TEST_F(ImportCommand, KilledRunLeavesNoHalfPeriod)
{
    QTemporaryDir folder;
    for (int i = 0; i < 30; ++i)
        QFile::copy(test::samplePath(1), folder.filePath(QStringLiteral("f%1.xml").arg(i, 2, 10, QLatin1Char('0'))));
    QElapsedTimer whole;
    whole.start();
    {
        // The timed run has a database of its own, so db() is still empty when the first killed
        // run starts.
        QTemporaryDir other;
        ConnectParams p{other.filePath(QStringLiteral("t.fdb")), QString(), QString()};
        createDatabase(p);
        ASSERT_EQ(cli({"import-efiling", p.database, folder.path()}).status, 0);
    }
    const qint64 full = whole.elapsed();
    const char *tables[] = {"BALANS", "BALANS_OLD", "FORMA2", "FORMA2_OLD", "FORMA4", "FORMA4_OSN", "FORMA4_INVEST", "FORMA4_FINANS"};
    int interrupted = 0;
    for (int k = 1; k <= 8; ++k) {
        QProcess p;
        p.start(QStringLiteral(KESTI_CLI), {"import-efiling", db(), folder.path()});
        ASSERT_TRUE(p.waitForStarted());
        // The kill moves through the run by tenths of the measured time: with full = 2000 ms, k =
        // 3 waits 600 ms.
        QThread::msleep(ulong(full * k / 10));
        if (p.state() == QProcess::Running) {
            p.kill();
            ++interrupted;
        }
        p.waitForFinished();
        test::Raw raw(params());
        // The database is not emptied between rounds and periods add up, so the tables are
        // compared with the present count of BASIS, not with a fixed number.
        const double n = raw.count("BASIS");
        for (const char *t : tables) {
            EXPECT_EQ(raw.count(t), n) << t << " after a kill at " << k * 10 << "%";
            EXPECT_EQ(raw.count(t, "MAS_ID not in (select MAS_ID from BASIS)"), 0) << t;
        }
    }
    // Runs that end before their kill prove nothing about interruption; at least one must really
    // have been cut off.
    EXPECT_GT(interrupted, 0);
}

} // namespace
