// Every analysis of the demo firm through kesti-cli, byte for byte: the
// page (windows-1251) and its data file must equal those kept in
// golden/, written by the program as it was when the analyses were first
// handed to the one page writer. The firm has its two earlier years (so
// that the dynamics has columns) and a period from an e-filing file (so
// that the summary pages name the lines with their codes).
// KESTI_GOLDEN_WRITE=DIR writes the files into DIR instead.
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kesti;
using test::CliRun;
using test::runCli;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PagesGolden, EveryAnalysisOfTheDemoFirmWritesTheKeptPages)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("kesti.fdb");
    const QString demo = QFileInfo(QStringLiteral(KESTI_DEMO_PATH)).absolutePath();
    ASSERT_EQ(runCli({"create-db", db}).status, 0);
    for (const char *year : {"year-2002.json", "year-2003.json"})
        ASSERT_EQ(runCli({"import", db, demo + "/" + year}).status, 0) << year;
    const CliRun period = runCli({"import", db, QStringLiteral(KESTI_DEMO_PATH)});
    ASSERT_EQ(period.status, 0) << period.err.toStdString();
    const QStringList xml = QDir(demo).entryList({"*.xml"});
    ASSERT_EQ(xml.size(), 1);
    const CliRun efiling = runCli({"import-efiling", db, demo + "/" + xml[0]});
    ASSERT_EQ(efiling.status, 0) << efiling.err.toStdString();

    struct Run {
        QString masId, action, golden;
    };
    std::vector<Run> runs;
    const QStringList actions = runCli({"analyses"}).out;
    ASSERT_EQ(actions.size(), 44);
    for (const QString &action : actions)
        runs.push_back({period.out.value(0), action, action});
    for (const char *action : {"T7_01", "T7_02", "T7_03"})
        runs.push_back({efiling.out.last(), action, QStringLiteral("efiling-") + action});

    const char *update = std::getenv("KESTI_GOLDEN_WRITE");
    for (const Run &r : runs) {
        SCOPED_TRACE(r.golden.toStdString());
        const QString work = dir.filePath(r.golden);
        ASSERT_TRUE(QDir(work).mkpath("Temp"));
        const CliRun report = runCli({"report", db, r.masId, r.action, "--workdir", work});
        ASSERT_EQ(report.status, 0) << report.err.toStdString();
        const QString page = report.out.value(0);
        const QByteArray html = readAll(page), data = readAll(page + ".json");
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        ASSERT_FALSE(data.isEmpty());
        const QString golden = QStringLiteral(KESTI_ANALYSIS_GOLDEN "/") + r.golden;
        if (update) {
            const QString out = QString::fromLocal8Bit(update) + "/" + r.golden;
            QFile p(out + ".path"), h(out + ".htm"), j(out + ".json");
            ASSERT_TRUE(p.open(QIODevice::WriteOnly) && h.open(QIODevice::WriteOnly) && j.open(QIODevice::WriteOnly));
            p.write(QDir(work).relativeFilePath(page).toUtf8());
            h.write(html);
            j.write(data);
            continue;
        }
        EXPECT_EQ(QDir(work).relativeFilePath(page).toUtf8(), readAll(golden + ".path"));
        const QByteArray want = readAll(golden + ".htm");
        ASSERT_FALSE(want.isEmpty()) << "no golden page " << golden.toStdString();
        EXPECT_TRUE(html == want) << "the page differs from " << golden.toStdString() << ".htm";
        EXPECT_TRUE(data == readAll(golden + ".json")) << "the data differs from " << golden.toStdString()
                                                       << ".json";
    }
}

} // namespace
