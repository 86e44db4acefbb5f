// The viewer's office work with the real LibreOffice: off the window's
// thread, one office kept for the sends, started afresh when it died, and
// cancelled cleanly when the viewer closes.
#include "support.h"
#include "viewer/kestiexp.h"
#include "viewer/trepform.h"
#include "writers/kestirep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>

using namespace kestiexp;

namespace {

// Opens a report in the viewer, clicks its send buttons and checks the copies, the messages, the
// offices started and the processes left behind. inViewer gets the form from RepView and hands it
// to a test body; send clicks one button and waits for officeWorkDone. The bridge and CopyCounter
// are shared by the whole program, so the OfficeWork fixture sets both before a test and takes the
// bridge away afterwards. Other tests call convert directly, and one pair runs this program again
// as a child that kills itself.
const QString kTitle = QStringLiteral("ООО Ромашка-Юг - Сравнительный аналитический баланс");

// Runs RepView on `path` and calls `body` once the page is shown.
void inViewer(const QString &path, const std::function<void(TRepForm &)> &body)
{
    // The body runs event loops of its own, so the flag is set before it starts; a second
    // pageShown then returns at once instead of entering the body again.
    bool ran = false;
    setFormHook([&](TRepForm &form) {
        QObject::connect(&form, &TRepForm::pageShown, &form, [&form, &body, &ran] {
            if (ran)
                return;
            ran = true;
            body(form);
            // A failed ASSERT in the body leaves only the body, so the form is closed here either
            // way and RepView can return.
            form.close();
        });
        // The limit is longer than the 180 s that one send may wait, so a slow send reports its
        // own failure first. The form is the timer's context, so the timer cannot fire after the
        // form is gone.
        QTimer::singleShot(240000, &form, [&form] {
            ADD_FAILURE() << "the viewer did not finish";
            form.close();
        });
    });
    // The returned string belongs to the caller and is freed. The two converted byte arrays are
    // temporaries that live until the whole statement ends, which covers the time the viewer is
    // open.
    std::free(RepView(nullptr, toAnsi(path).constData(), toAnsi(kTitle).constData()));
    // The hook holds references to locals of this function and must be gone before they are.
    setFormHook({});
    // Without this a page that is never shown would skip the body and the test would pass with
    // nothing checked.
    EXPECT_TRUE(ran);
}

// Clicks a send button and waits for its end, noting the longest time the
// window's thread went without serving a 10 ms timer meanwhile.
struct SendResult {
    bool ok = false;
    qint64 longestGapMs = 0;
    bool busyWhileWorking = false;
};

SendResult send(TRepForm &form, QToolButton *button, const QString &expectedText)
{
    SendResult result;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart() gives the milliseconds since the last tick and begins the next gap. Ticks at
        // 0, 10 and 75 ms leave 65 as the longest gap.
        result.longestGapMs = std::max(result.longestGapMs, sinceTick.restart());
    });
    bool ended = false;
    // Connected before the click, so that even a conversion failing at once is noticed.
    const auto connection = QObject::connect(&form, &TRepForm::officeWorkDone, [&](bool ok) {
        ended = true;
        result.ok = ok;
    });
    ticker.start();
    sinceTick.start();
    // The click handler runs inside this call, so time it spends blocking counts in the first gap;
    // the state read next is taken before the event loop runs again.
    QTest::mouseClick(button, Qt::LeftButton);
    // While the office works the viewer says so, naming the copy, and
    // takes no second send or save.
    result.busyWhileWorking = form.isBusy() && form.BusyBar->isVisible() && form.BusyText->isVisible()
        && form.BusyText->text().contains(expectedText) && !form.ToolButton1->isEnabled()
        && !form.ToolButton2->isEnabled() && !form.ToolButton3->isEnabled() && !form.ToolButton5->isEnabled()
        && !form.ToolButton6->isEnabled() && !form.ToolButton7->isEnabled() && form.ToolButton9->isEnabled();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 180000));
    ticker.stop();
    // The form outlives this call, and the lambda refers to locals here; left connected, the next
    // send on the same form would write to dead variables.
    QObject::disconnect(connection);
    EXPECT_FALSE(form.isBusy());
    EXPECT_TRUE(form.ToolButton1->isEnabled());
    EXPECT_FALSE(form.BusyBar->isVisible());
    return result;
}

// The raw office pointer is valid only while its bridge is installed. A test that calls
// setOfficeBridge itself must not use it afterwards.
class OfficeWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When this fails, googletest skips the test body but still runs TearDown.
        ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
        office = useOffice(std::make_unique<ShowRecordingOffice>());
        report = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
        // Copies are named by appending this counter to the report's name, so the first one of
        // each test is 2-02 plus 1.doc, that is 2-021.doc.
        CopyCounter = 0;
    }
    void TearDown() override
    {
        setOfficeBridge(nullptr);   // ends the kept office
        EXPECT_TRUE(runningOffices().empty());
    }
    // Hidden files are listed too, so that a leftover whose name begins with a dot is also seen.
    QStringList tempFiles() const { return QDir(ws.path(QStringLiteral("Temp"))).entryList(QDir::Files | QDir::Hidden); }

    Workspace ws;
    MessageRecorder messages;
    ShowRecordingOffice *office = nullptr;
    QString report;
};

} // namespace

TEST_F(OfficeWork, TwoSendsInARowUseOneOfficeAndNeverHoldUpTheWindow)
{
    SendResult doc, xls;
    qint64 firstOffice = 0;
    inViewer(report, [&](TRepForm &form) {
        doc = send(form, form.ToolButton1, QStringLiteral("2-021.doc"));
        firstOffice = office->officeProcessId();
        xls = send(form, form.ToolButton2, QStringLiteral("2-022.xls"));
        // The page is still there to read.
        QString text;
        bool done = false;
        // The text arrives through a callback once the event loop runs, hence the wait before it
        // is checked.
        form.RepPreview->page()->toPlainText([&](const QString &t) {
            text = t;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        EXPECT_TRUE(text.contains(kFirm));
    });
    EXPECT_TRUE(doc.ok);
    EXPECT_TRUE(xls.ok);
    EXPECT_TRUE(doc.busyWhileWorking);
    EXPECT_TRUE(xls.busyWhileWorking);
    // With a tick due every 10 ms, a gap of 100 ms would mean that office work held up the
    // window's thread.
    EXPECT_LT(doc.longestGapMs, 100);
    EXPECT_LT(xls.longestGapMs, 100);
    EXPECT_TRUE(messages.texts.empty());

    // One office served both and is kept after the viewer has closed.
    EXPECT_NE(firstOffice, 0);
    EXPECT_EQ(office->officeProcessId(), firstOffice);
    EXPECT_EQ(office->officeStarts(), 1);
    EXPECT_EQ(runningOffices().empty(), false);

    using Kind = OfficeBridge::Kind;
    // Both kinds of copy draw on one counter, so the workbook gets 2 although it is the first
    // workbook.
    const QString docFile = report + QStringLiteral("1.doc"), xlsFile = report + QStringLiteral("2.xls");
    EXPECT_EQ(office->shown, (std::vector<std::pair<Kind, QString>>{{Kind::Document, docFile}, {Kind::Workbook, xlsFile}}));
    const QStringList texts = readBackWithOffice(QStringList{docFile, xlsFile});
    // Stops here if the list is short, since the checks below index it.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(kFirm)) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(kFirm)) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("1500"))) << texts[1].toStdString();
}

TEST_F(OfficeWork, AnOfficeThatDiedBetweenSendsIsStartedAfresh)
{
    SendResult first, second;
    inViewer(report, [&](TRepForm &form) {
        first = send(form, form.ToolButton1, QStringLiteral("2-021.doc"));
        // The office crashes: everything it runs is killed.
        const qint64 launcher = office->officeProcessId();
        // The next call signals the process group named by the negated id. With 0 that would be
        // the test program's own group, so the test must stop here first.
        ASSERT_NE(launcher, 0);
        ::kill(-pid_t(launcher), SIGKILL);
        // The second send has to meet an office that is entirely gone, not one still dying.
        ASSERT_TRUE(QTest::qWaitFor([] { return runningOffices().empty(); }, 10000));
        second = send(form, form.ToolButton2, QStringLiteral("2-022.xls"));
    });
    EXPECT_TRUE(first.ok);
    EXPECT_TRUE(second.ok);
    // One start for each send. The restart is silent: no message box was shown.
    EXPECT_EQ(office->officeStarts(), 2);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(readBackWithOffice(report + QStringLiteral("2.xls")).contains(kFirm));
}

TEST_F(OfficeWork, ClosingTheViewerDuringAConversionLeavesNoOfficeAndNoFile)
{
    bool wasBusy = false;
    QElapsedTimer closing;
    qint64 closedAfterMs = 0;
    inViewer(report, [&](TRepForm &form) {
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        wasBusy = form.isBusy();
        // The first send starts the office, which takes longer than this.
        QTest::qWait(300);
        // The conversion must still be under way, or closing the form would prove nothing about
        // cancelling.
        ASSERT_TRUE(form.isBusy());
        closing.start();
        form.close();
        // Read inside the body, so it measures only how long close() itself held the thread.
        closedAfterMs = closing.elapsed();
    });
    EXPECT_TRUE(wasBusy);
    EXPECT_LT(closedAfterMs, 2000);
    // Unlike a viewer closed after finished sends, whose office is kept, one closed during a
    // conversion takes its office along.
    EXPECT_TRUE(runningOffices().empty());
    EXPECT_EQ(tempFiles(), QStringList{QStringLiteral("2-02")});
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(office->shown.empty());

    // The next send starts a new office and works.
    ASSERT_EQ(SendReportCopy(nullptr, report, QStringLiteral("xls")), report + QStringLiteral("2.xls"));
    // The cancelled send has used up number 1, which is why this copy is 2-022.xls.
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(QFileInfo(report + QStringLiteral("2.xls")).size() > 0);
}

TEST_F(OfficeWork, AFailingOfficeGivesTheErrorAndTheViewerStaysUsable)
{
    // Replacing the bridge gives up the fixture's one, so the office pointer is not used in this
    // test.
    setOfficeBridge(std::make_unique<LibreOfficeBridge>(QStringLiteral("/nonexistent/soffice")));
    SendResult failed;
    inViewer(report, [&](TRepForm &form) { failed = send(form, form.ToolButton2, QStringLiteral("2-021.xls")); });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(messages.texts, std::vector<QString>{officeErrorText()});
    EXPECT_EQ(tempFiles(), QStringList{QStringLiteral("2-02")});
}

TEST_F(OfficeWork, ATargetThatCannotBeWrittenFailsAndTheOfficeGoesOn)
{
    using Kind = OfficeBridge::Kind;
    // A plain file standing where a folder would have to be. The three targets are a missing
    // folder, a path below this file, and an existing folder as the target itself.
    writeFile(ws.path(QStringLiteral("Reports/файл")), "a file, not a folder");
    for (const char *unwritable : {"нет такой папки/Баланс.doc", "Reports/файл/Баланс.doc", "Reports"})
        EXPECT_FALSE(office->convert(Kind::Document, report, ws.path(QString::fromUtf8(unwritable)))) << unwritable;
    // A conversion does not create the folders its target lacks.
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("нет такой папки"))));
    EXPECT_TRUE(office->convert(Kind::Workbook, report, ws.path(QStringLiteral("Reports/Баланс.xls"))));
    // Three failures and one success were all served by the same office.
    EXPECT_EQ(office->officeStarts(), 1);
    EXPECT_EQ(QDir(ws.path(QStringLiteral("Reports"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Баланс.xls"), QStringLiteral("файл")}));
}

TEST_F(OfficeWork, AnIdleOfficeEndsAndTheNextConversionStartsAnother)
{
    using Kind = OfficeBridge::Kind;
    // A bridge of the test's own, destroyed at the end of the body and so before TearDown looks
    // for running offices. Its short last time lets the office end within the wait below.
    LibreOfficeBridge bridge(QStringLiteral("soffice"), std::chrono::seconds(60), std::chrono::milliseconds(500));
    ASSERT_TRUE(bridge.convert(Kind::Document, report, ws.path(QStringLiteral("Reports/1.doc"))));
    EXPECT_NE(bridge.officeProcessId(), 0);
    // An id of 0 stands for no office. The wait keeps the event loop running meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bridge.officeProcessId() == 0; }, 15000));
    EXPECT_TRUE(runningOffices().empty());
    ASSERT_TRUE(bridge.convert(Kind::Workbook, report, ws.path(QStringLiteral("Reports/2.xls"))));
    EXPECT_EQ(bridge.officeStarts(), 2);
}

// Every page the writers make declares its code page so that the office
// reads its Cyrillic texts.
TEST(OfficePages, EveryPageReadsBackWithTheFirmNameInCyrillic)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    Workspace ws;
    const std::vector<KestiExtended> zeros(40, KestiExtended{});
    const KestiExtended *z = zeros.data();
    // The index of the last value, not the count: 40 values give 39.
    const int last = int(zeros.size()) - 1;
    const QByteArray firm = toAnsi(kFirm), period = toAnsi(QStringLiteral("01.01.2024 - 31.12.2024")),
                     unit = toAnsi(QStringLiteral("тыс. руб."));
    const char *f = firm.constData(), *p = period.constData(), *u = unit.constData();
// Stands for two arguments, the values and their last index, so three of them fill six parameters.
#define A z, last
    char *paths[] = {
        KestiSend202(A, A, A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend203(A, A, A, 2, f, p, u, 3, 2),
        KestiSend204(A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend219(A, A, A, A, A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend220(A, A, A, A, A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend301(A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend401(A, A, A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend502(A, A, A, A, A, A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend601(A, A, A, A, A, A, 2, f, p, u, 3, 2),
        KestiSend607(A, A, A, 2, f, p, u, 3, 2),
    };
#undef A
    LibreOfficeBridge bridge;
    QStringList docs;
    for (char *path : paths) {
        // Each writer returns an allocated path relative to the working folder, which Workspace
        // has set. It is copied into page before being freed.
        ASSERT_NE(path, nullptr);
        const QString page = ws.path(QString::fromLatin1(path));
        std::free(path);
        const QString doc = page + QStringLiteral(".doc");
        EXPECT_TRUE(bridge.convert(OfficeBridge::Kind::Document, page, doc)) << page.toStdString();
        docs << doc;
    }
    EXPECT_EQ(bridge.officeStarts(), 1);
    const QStringList texts = readBackWithOffice(docs);
    // value(i) gives an empty string when fewer texts came back, so a missing one fails the check
    // instead of reading past the list.
    for (int i = 0; i < docs.size(); ++i)
        EXPECT_TRUE(texts.value(i).contains(kFirm)) << docs[i].toStdString() << ":\n" << texts.value(i).toStdString();
}

// Run by the test below in a process of its own: converts once, notes the
// office's process, and dies without any clean-up.
TEST(OfficeOfADeadProgram, ChildConvertsAndIsKilled)
{
    // Set only by the parent test; in an ordinary run of the whole program this test skips itself.
    const QByteArray note = qgetenv("KESTI_TEST_OFFICE_NOTE");
    if (note.isEmpty())
        GTEST_SKIP() << "run by OfficeOfADeadProgram.EndsWithIt";
    Workspace ws;
    const QString report = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    auto *bridge = new LibreOfficeBridge();   // never destroyed: the process is killed
    ASSERT_TRUE(bridge->convert(OfficeBridge::Kind::Document, report, report + QStringLiteral(".doc")));
    const std::vector<qint64> offices = runningOffices();
    ASSERT_FALSE(offices.empty());
    QByteArray pids;
    for (qint64 pid : offices)
        pids += QByteArray::number(pid) + ' ';
    // The note must be complete before the kill, since nothing after it runs. Its form is ids each
    // followed by a blank, such as "12 34 ".
    writeFile(QString::fromLocal8Bit(note), pids);
    ::kill(::getpid(), SIGKILL);
}

TEST(OfficeOfADeadProgram, EndsWithIt)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    QTemporaryDir dir;
    const QString note = dir.filePath(QStringLiteral("offices"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTI_TEST_OFFICE_NOTE"), note);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OfficeOfADeadProgram.ChildConvertsAndIsKilled")});
    ASSERT_TRUE(child.waitForFinished(120000));
    // QProcess reports death by a signal as a crash. A child stopped by a failed check would exit
    // normally and be caught here.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QList<QByteArray> pids = readAll(note).split(' ');
    // Splitting an empty note gives one empty part, while a single id gives two, the id and the
    // empty part after its blank.
    ASSERT_GT(pids.size(), 1) << "the child made no conversion";
    const auto running = [&] {
        for (const QByteArray &pid : pids) {
            if (pid.isEmpty())
                continue;
            const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            // The process name stands in brackets and may itself hold blanks or brackets, so the
            // state letter is found from the last one: in "42 (soffice) S" the bracket is at 11
            // and the letter at 13. With no bracket the sum is 1, which the next check refuses.
            const qsizetype state = stat.lastIndexOf(')') + 2;
            if (!stat.isEmpty() && state > 1 && state < stat.size() && stat.at(state) != 'Z' && stat.at(state) != 'X')
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(); }, 10000));
}

namespace {

// A bridge whose conversion takes no notice of a cancel and ends only when
// let go; it notes whether it was destroyed while the conversion ran.
class StubbornOffice : public OfficeBridge {
public:
    // Static, because the test reads them after the bridge is destroyed, and atomic, because the
    // conversion runs on another thread.
    static inline std::atomic<bool> converting{false}, release{false}, destroyed{false}, destroyedWhileConverting{false};
    ~StubbornOffice() override
    {
        // Stored before destroyed is set, so a test that has seen destroyed reads the final value
        // here.
        destroyedWhileConverting = converting.load();
        destroyed = true;
    }
    bool convert(Kind, const QString &, const QString &) override
    {
        converting = true;
        while (!release.load())
            QThread::msleep(10);
        converting = false;
        return false;
    }
    bool show(Kind, const QString &) override { return false; }
};

} // namespace

// The viewer closes and stops waiting for a conversion that does not end;
// the bridge is replaced meanwhile. The conversion still has its bridge,
// and nothing reaches the closed viewer when it ends.
TEST_F(OfficeWork, AConversionThatOutlivesItsViewerKeepsItsBridge)
{
    setOfficeBridge(std::make_unique<StubbornOffice>());
    inViewer(report, [&](TRepForm &form) {
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return StubbornOffice::converting.load(); }, 5000));
    });
    // The viewer has returned while the conversion still runs, so it did not wait for the end.
    ASSERT_TRUE(StubbornOffice::converting.load());
    setOfficeBridge(nullptr);
    // The program's own hold on the bridge is gone; only the running conversion keeps it alive.
    EXPECT_FALSE(StubbornOffice::destroyed.load());
    StubbornOffice::release = true;
    EXPECT_TRUE(QTest::qWaitFor([] { return StubbornOffice::destroyed.load(); }, 5000));
    EXPECT_FALSE(StubbornOffice::destroyedWhileConverting.load());
    // Lets the event loop deliver any late result, which would show up as a message.
    QTest::qWait(100);
    EXPECT_TRUE(messages.texts.empty());
}
