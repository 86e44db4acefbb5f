/*
 * Checks SendReportCopy, which makes a numbered copy of a report and hands it to the desktop
 * browser or to an office program. Each test builds its own Workspace, sends one or more copies
 * and compares the returned names, the files, the opened URLs or the messages shown. CopyCounter
 * and the office bridge are global and outlive a test, so tests that depend on the number set the
 * counter first, and OfficeReset drops an installed bridge at scope end.
 */
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

using namespace kestiexp;

namespace {

// An office suite that is not installed: the program is not there.
std::unique_ptr<LibreOfficeBridge> missingOffice()
{
    return std::make_unique<LibreOfficeBridge>(QStringLiteral("/nonexistent/soffice"));
}

// Clears the bridge from a destructor, so it also happens when an ASSERT leaves the test early.
class OfficeReset {
public:
    ~OfficeReset() { setOfficeBridge(nullptr); }
};

} // namespace

TEST(SendReportCopy, NamesEveryCopyAfterItsReportWithOneCounterForAllTargets)
{
    Workspace ws;
    UrlRecorder urls;
    MessageRecorder messages;
    OfficeReset reset;
    useOffice(missingOffice());
    const QString a = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    const QString b = ws.report(QStringLiteral("2-04"), reportPage(QStringLiteral("ЗАО Вектор")));

    // The counter goes up before the name is built: from 0 the first send gets 1, and report 2-02
    // sent as doc becomes 2-021.doc.
    CopyCounter = 0;
    const struct {
        QString source;
        const char *ext;
        QString expected;
    } sends[] = {
        {a, "doc", a + QStringLiteral("1.doc")},
        {b, "htm", b + QStringLiteral("2.htm")},
        {b, "xls", b + QStringLiteral("3.xls")},
        {a, "htm", a + QStringLiteral("4.htm")},
    };
    // A failed office send still returns the name its copy would have had and still uses up its
    // number.
    for (const auto &send : sends)
        EXPECT_EQ(SendReportCopy(nullptr, send.source, QString::fromLatin1(send.ext)), send.expected);
    EXPECT_EQ(CopyCounter, 4);

    // Browser copies are the report with its picture inside, opened through the desktop.
    EXPECT_EQ(readAll(b + QStringLiteral("2.htm")), wholePage(readAll(b)));
    EXPECT_EQ(readAll(a + QStringLiteral("4.htm")), wholePage(readAll(a)));
    EXPECT_EQ(urls.opened, (QList<QUrl>{QUrl::fromLocalFile(b + QStringLiteral("2.htm")),
                                        QUrl::fromLocalFile(a + QStringLiteral("4.htm"))}));
    // The office sends failed once each and left no copy.
    EXPECT_EQ(messages.texts, (std::vector<QString>(2, officeErrorText())));
    EXPECT_FALSE(QFileInfo::exists(a + QStringLiteral("1.doc")));
    EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("3.xls")));
}

TEST(SendReportCopy, ThirdCopyOfARunGetsNumberThreeAfterTheReportName)
{
    Workspace ws;
    MessageRecorder messages;
    OfficeReset reset;
    useOffice(missingOffice());
    const QString report = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    // 2 becomes 3, which follows the report name without a separator, hence 2-043.doc.
    CopyCounter = 2;
    EXPECT_EQ(SendReportCopy(nullptr, report, QStringLiteral("doc")), ws.path(QStringLiteral("Temp/2-043.doc")));
}

TEST(SendReportCopy, ReplacesTheCopyAnEarlierRunLeft)
{
    Workspace ws;
    UrlRecorder urls;
    const QString report = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    writeFile(report + QStringLiteral("1.htm"), "left by the previous run");
    CopyCounter = 0;
    EXPECT_EQ(SendReportCopy(nullptr, report, QStringLiteral("htm")), report + QStringLiteral("1.htm"));
    EXPECT_EQ(readAll(report + QStringLiteral("1.htm")), wholePage(readAll(report)));
    EXPECT_EQ(urls.opened.size(), 1);
}

TEST(SendReportCopy, MissingReportOpensNothingAndStillCountsTheCopy)
{
    Workspace ws;
    UrlRecorder urls;
    MessageRecorder messages;
    OfficeReset reset;
    const QString missing = ws.path(QStringLiteral("Temp/2-19"));
    CopyCounter = 5;
    SendReportCopy(nullptr, missing, QStringLiteral("htm"));
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_TRUE(messages.texts.empty());   // the browser simply does not appear
    // Unlike the browser route, the office route does report the missing file. The two sends take
    // numbers 6 and 7.
    SendReportCopy(nullptr, missing, QStringLiteral("doc"));
    EXPECT_EQ(messages.texts, std::vector<QString>{officeErrorText()});
    EXPECT_EQ(CopyCounter, 7);
    EXPECT_TRUE(QDir(ws.path(QStringLiteral("Temp"))).entryList(QDir::Files).isEmpty());
}

TEST(SendReportCopy, NoOfficeOnThePathGivesTheErrorOncePerSendAndTheCounterMovesOn)
{
    Workspace ws;
    UrlRecorder urls;
    MessageRecorder messages;
    OfficeReset reset;
    setOfficeBridge(nullptr);   // the LibreOffice the program uses by default
    const QByteArray savedPath = qgetenv("PATH");
    QDir(ws.path(QString())).mkdir(QStringLiteral("empty-bin"));
    // PATH now names a single empty folder, so a lookup of soffice by name finds nothing. The
    // checks before the restore are EXPECT; an ASSERT could return with PATH still changed.
    qputenv("PATH", ws.path(QStringLiteral("empty-bin")).toLocal8Bit());

    const QString report = ws.report(QStringLiteral("2-03"), reportPage(kFirm));
    CopyCounter = 0;
    SendReportCopy(nullptr, report, QStringLiteral("doc"));
    EXPECT_EQ(messages.texts, std::vector<QString>{officeErrorText()});
    SendReportCopy(nullptr, report, QStringLiteral("xls"));
    EXPECT_EQ(messages.texts.size(), 2u);
    qputenv("PATH", savedPath);

    // The next copy that works carries the following number.
    EXPECT_EQ(SendReportCopy(nullptr, report, QStringLiteral("htm")), report + QStringLiteral("3.htm"));
    EXPECT_TRUE(QFileInfo::exists(report + QStringLiteral("3.htm")));
    EXPECT_EQ(messages.texts.size(), 2u);
}

// soffice stand-ins for the ways an office suite fails that the real one
// cannot be made to show on demand.
TEST(SendReportCopy, FailingOrHangingOfficeGivesTheErrorAndNoCopy)
{
    Workspace ws;
    OfficeReset reset;
    const QString report = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    const QString childPid = ws.path(QStringLiteral("child.pid"));
    // The last script starts a background child, writes its process id to childPid and waits, so
    // ending the shell alone would leave the sleep running.
    const struct {
        const char *name;
        QByteArray script;
    } offices[] = {
        {"fails", "#!/bin/sh\necho 'conversion failed' >&2\nexit 1\n"},
        {"writes nothing", "#!/bin/sh\nexit 0\n"},
        {"hangs", "#!/bin/sh\nsleep 60 &\necho $! > '" + childPid.toLocal8Bit() + "'\nwait\n"},
    };
    for (const auto &office : offices) {
        SCOPED_TRACE(office.name);
        const QString program = ws.path(QStringLiteral("soffice-") + QString::fromLatin1(office.name).replace(' ', '-'));
        writeFile(program, office.script);
        // Without execute permission the scripts could not be started, and the first two cases
        // would pass for the wrong reason.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        useOffice(std::make_unique<LibreOfficeBridge>(program, std::chrono::milliseconds(1500)));

        MessageRecorder messages;
        QElapsedTimer clock;
        clock.start();
        const QString copy = SendReportCopy(nullptr, report, QStringLiteral("doc"));
        // Far below the 60 seconds of the sleep, so a send that waited for the child to finish
        // fails here.
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(messages.texts, std::vector<QString>{officeErrorText()});
        EXPECT_FALSE(QFileInfo::exists(copy));
    }

    // The hung conversion was ended with everything it had started.
    const QByteArray pid = readAll(childPid).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // SIGKILL is delivered at once but the exit itself may still be under
    // way, so give the process a moment to finish dying.
    const QString statPath = QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat");
    QByteArray stat;
    bool ended = false;
    QElapsedTimer dying;
    dying.start();
    while (!ended && dying.elapsed() < 5000) {
        stat = readAll(statPath);
        // The command name stands in parentheses and may itself contain some, so the last one is
        // the anchor. In "123 (sleep) S 1" it is at 10 and the state letter at 12; with none
        // found, -1 + 2 gives 1, which state > 1 rejects.
        const qsizetype state = stat.lastIndexOf(')') + 2;
        // An empty read means the /proc entry is gone. Z is a process that has exited but is not
        // yet reaped by its parent, X a dead one; both count as ended.
        ended = stat.isEmpty() || (state > 1 && state < stat.size() && (stat.at(state) == 'Z' || stat.at(state) == 'X'));
        if (!ended)
            QThread::msleep(20);
    }
    EXPECT_TRUE(ended) << stat.toStdString();
}
