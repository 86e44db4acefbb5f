// Fault drills with the real parts: the program killed right after a save,
// the connection cut by the server in the middle of a session, a second
// program on the same file. Each ends in a clear message, a program that
// goes on working, and nothing committed lost.
#include "support.h"

#include "app/mainwindow.h"
#include "app/program.h"
#include "app/setupdialog.h"
#include "data/connectioncontroller.h"
#include "data/tdbquery.h"
#include "entry/ui/entrywindow.h"
#include "../data/dbtest.h"
#include "../data/server.h"
#include "../data/heldserver.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

class Drill : public kesti::test::WorkFolder {
protected:
    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTI_CONF", confFile_);
        return env;
    }
    // True once the process holds the file open.
    static bool holdsFile(qint64 pid, const QString &file)
    {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == QFileInfo(file).canonicalFilePath())
                return true;
        return false;
    }
};

} // namespace

// The child's part of the first drill: saves a period through the register
// (or a figure through the balance window), says so, and waits to be
// killed. Runs only when started by that drill.
TEST_F(Drill, DISABLED_ChildSavesAPeriodAndWaits)
{
    const QString folder = qEnvironmentVariable("KESTI_DRILL_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of Drill.KilledRightAfterASaveLosesNothing";
    ASSERT_TRUE(QDir::setCurrent(folder));
    Messages m;
    m.saveUnbalanced();
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    p->MAIN->show();
    if (qEnvironmentVariable("KESTI_DRILL_SAVE") == "entry") {
        p->MAIN->action("Balans_Show")->trigger();
        auto *w = p->MAIN->findChild<ui::TEntryWindow *>("BAL_FORM");
        ASSERT_TRUE(w && w->isVisible());
        ui::EntryCellEdit *cell = w->cellFor("BALANS", "A111");
        ASSERT_TRUE(cell);
        cell->setFocus();
        QTest::keyClicks(cell, "1234,5");
        w->Save->trigger();   // the window stays open, as a user may leave it
    } else {
        p->MAIN->action("Add")->trigger();
        auto *firm = p->MAIN->findChild<QLineEdit *>("DBEdit_FIRM_NAME");
        firm->setText(QStringLiteral("Сохранено"));
        emit firm->textEdited(firm->text());
        p->MAIN->action("Save")->trigger();
    }
    ASSERT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
    std::printf("saved\n");
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// What was saved survives a SIGKILL right after "Сохранить": in the
// register, and in an entry window that stays open.
TEST_F(Drill, KilledRightAfterASaveLosesNothing)
{
    writeLocalSettings(db_.database);
    // The period saved by the first is the one the second types into.
    for (const char *what : {"register", "entry"}) {
        SCOPED_TRACE(what);
        QProcess child;
        QProcessEnvironment env = childEnvironment();
        env.insert("KESTI_DRILL_FOLDER", dir_.path());
        env.insert("KESTI_DRILL_SAVE", what);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=Drill.DISABLED_ChildSavesAPeriodAndWaits"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        while (!out.contains("saved") && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("saved")) << out.toStdString() << child.readAllStandardError().toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
    }

    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
    ASSERT_EQ(p->DB->BASIS().recordCount(), 1);
    EXPECT_EQ(p->DB->BASIS().asText("FIRM_NAME"), QStringLiteral("Сохранено"));
    EXPECT_EQ(p->DB->table("BALANS").asDouble("A111"), 1234.5);
    EXPECT_TRUE(p->MAIN->action("Add")->isEnabled());
}

// A second КЕСТИ on the same local file is told that the file is in use;
// the first one keeps it.
TEST_F(Drill, ASecondProgramOnTheFileIsToldItIsInUse)
{
    writeLocalSettings(db_.database);
    QProcess first;
    first.setProcessEnvironment(childEnvironment());
    first.setWorkingDirectory(dir_.path());
    first.start(QStringLiteral(KESTI_BIN_DIR "/kesti"), {});
    ASSERT_TRUE(first.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (!holdsFile(first.processId(), db_.database) && t.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(holdsFile(first.processId(), db_.database));

    Messages m;
    // The setup dialog follows the message; the user gives up there.
    answerModal<TFSetup>([](TFSetup *d) {
        if (auto *main = qobject_cast<TMAIN *>(d->parentWidget()))
            main->abandonConnecting();
        d->reject();
    });
    auto p = createProgram();
    EXPECT_FALSE(p->DB->connected());
    ASSERT_FALSE(m.texts.isEmpty());
    EXPECT_TRUE(m.texts[0].contains("Файл базы данных занят другой программой")) << m.texts[0].toStdString();
    EXPECT_TRUE(m.texts[0].startsWith("Файл базы данных поврежден или отсутствует!")) << m.texts[0].toStdString();
    p.reset();

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

// The server ends the connection in the middle of a session: the next
// action says so at once, the window shows itself disconnected, and a
// reconnect brings everything back, the query module included.
TEST_F(Drill, AConnectionCutByTheServerIsToldAndAReconnectWorks)
{
    const test::TestServer fb = test::testServer();
    if (!fb.present())
        GTEST_SKIP() << "no Firebird server in this environment";
    const QString host = fb.host, password = fb.password;
    const QString file = fb.newFile("drill");
    const ConnectParams server = fb.params(file);
    createDatabase(server);
    test::Raw(server).exec("insert into BASIS (FIRM_NAME) values ('Firm')");
    // An older file's form, so that no keyring is needed here.
    writeSettingsFile(path("kesti.dat"), {host, "S", file, "SYSDBA", password});
    {
        Messages m;
        auto p = createProgram();
        ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
        TDBQuery q(*p->DB);
        const int id = p->DB->BASIS().asInt("MAS_ID");
        q.query("BALANS").openForPeriod(id);

        test::Raw(server).exec(
            "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
        QElapsedTimer t;
        t.start();
        p->MAIN->action("DBIndex")->trigger();
        if (p->DB->connected())   // the first request after the cut may fail otherwise
            p->MAIN->action("DBIndex")->trigger();
        EXPECT_LT(t.elapsed(), 5000);
        ASSERT_FALSE(m.texts.isEmpty());
        EXPECT_TRUE(m.texts.last().contains("Соединение с базой данных потеряно")) << m.texts.last().toStdString();
        EXPECT_FALSE(p->DB->connected());
        EXPECT_TRUE(p->MAIN->action("DBConnect")->isEnabled());
        EXPECT_FALSE(p->MAIN->action("DBDisconnect")->isEnabled());

        const qsizetype told = m.texts.size();
        p->MAIN->action("DBConnect")->trigger();
        EXPECT_EQ(m.texts.size(), told) << m.texts.join("\n").toStdString();
        ASSERT_TRUE(p->DB->connected());
        EXPECT_EQ(p->DB->BASIS().asText("FIRM_NAME"), QStringLiteral("Firm"));
        q.query("BALANS").openForPeriod(id);
        EXPECT_TRUE(q.query("BALANS").isOpen());
        EXPECT_TRUE(p->MAIN->action("DBDisconnect")->isEnabled());
    }
    fb::Attachment::attach(server).drop();
}

// The database refuses to commit: "Обновить", "Отключить" and "Выбрать"
// say why and keep the connection; nothing loops, nothing is lost.
TEST_F(Drill, AClosingThatFailsKeepsTheConnection)
{
    writeLocalSettings(db_.database);
    {
        fb::Attachment admin = fb::Attachment::attach(db_);
        admin.executeScript({"create exception NO_COMMIT 'commit refused'",
                             "create trigger REFUSE_COMMIT on transaction commit as begin "
                             "if (exists(select 1 from BASIS where FIRM_NAME = 'refuse')) then "
                             "exception NO_COMMIT; end"});
        admin.detach();
    }
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    TMAIN *main = p->MAIN.get();
    main->action("Add")->trigger();
    auto *firm = main->findChild<QLineEdit *>("DBEdit_FIRM_NAME");
    firm->setText("refuse");
    emit firm->textEdited(firm->text());
    main->action("Save")->trigger();   // posts, then the refresh's commit is refused
    ASSERT_EQ(m.texts.size(), 1);
    EXPECT_TRUE(m.texts[0].contains("commit refused")) << m.texts[0].toStdString();
    for (const char *a : {"DBDisconnect", "DBChange"}) {
        m.texts.clear();
        main->action(a)->trigger();   // no setup dialog: closing failed first
        ASSERT_EQ(m.texts.size(), 1) << a;
        EXPECT_TRUE(m.texts[0].contains("commit refused")) << m.texts[0].toStdString();
        EXPECT_TRUE(p->DB->connected()) << a;
        EXPECT_TRUE(main->action("DBDisconnect")->isEnabled()) << a;
        EXPECT_FALSE(main->action("DBConnect")->isEnabled()) << a;
    }
    EXPECT_EQ(p->DB->BASIS().asText("FIRM_NAME"), "refuse");
    // The cause mended, the period is kept.
    firm->setText("kept");
    emit firm->textEdited(firm->text());
    m.texts.clear();
    main->action("Save")->trigger();
    EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
    p.reset();
    EXPECT_EQ(test::Raw(db_).count("BASIS", "FIRM_NAME = 'kept'"), 1);
}

// A server that takes the connection and never answers: after the set
// time the user is asked and may quit; the window never freezes for good.
TEST_F(Drill, AnAttachThatNeverAnswersOffersToQuit)
{
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    writeSettingsFile(path("kesti.dat"), {QStringLiteral("127.0.0.1/%1").arg(silent.port()), "S", "/x.fdb", "SYSDBA", "pw"});
    Messages m;
    m.answer = QMessageBox::Yes;
    QElapsedTimer t;
    t.start();
    auto p = createProgram([](TMAIN *main) { main->setSlowAttachTime(300); });
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(p->MAIN->connectingAbandoned());
    EXPECT_FALSE(p->DB->connected());
    ASSERT_EQ(m.texts.size(), 1) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(m.texts[0].contains("не отвечает")) << m.texts[0].toStdString();
    p.reset();
    silent.close();
    EXPECT_TRUE(test::waitFor([] { return !ConnectionController::attachPending(); }, 10000));
}

// The server is slow, not gone: the question is on the screen when the
// attach answers. It closes by itself and the program goes on connected.
TEST_F(Drill, TheQuestionAboutASlowServerClosesWhenItAnswers)
{
    const QString host = qEnvironmentVariable("KESTI_TEST_FB_HOST");
    const QString password = qEnvironmentVariable("KESTI_TEST_FB_PASSWORD");
    const QString folder = qEnvironmentVariable("KESTI_TEST_FB_DIR");
    if (host.isEmpty() || password.isEmpty() || folder.isEmpty())
        GTEST_SKIP() << "no Firebird server in this environment";
    const QString file = QDir(folder).absoluteFilePath(
        QStringLiteral("slow-%1-%2.fdb").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate()));
    const ConnectParams server{host + ":" + file, "SYSDBA", password};
    createDatabase(server);
    test::Raw(server).exec("insert into BASIS (FIRM_NAME) values ('Firm')");
    test::HeldServer held(3050);
    ASSERT_NE(held.port(), 0);
    writeSettingsFile(path("kesti.dat"),
                      {QStringLiteral("127.0.0.1/%1").arg(held.port()), "S", file, "SYSDBA", password});
    // The real question box, not a recorded one: it must close by itself.
    QPointer<QMessageBox> seen;
    QString text;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == seen)
            return;
        seen = box;
        if (box->text().contains("не отвечает")) {
            text = box->text();
            held.release();   // the server answers now
        } else {
            box->reject();    // the keyring's warning where there is none
        }
    });
    watch.start();
    auto p = createProgram([](TMAIN *main) { main->setSlowAttachTime(300); });
    watch.stop();
    EXPECT_TRUE(text.contains("База данных не отвечает уже 10 секунд.")) << text.toStdString();
    EXPECT_FALSE(p->MAIN->connectingAbandoned());
    ASSERT_TRUE(p->DB->connected());
    EXPECT_EQ(p->DB->BASIS().asText("FIRM_NAME"), QStringLiteral("Firm"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(p->MAIN->action("DBDisconnect")->isEnabled());
    p.reset();
    fb::Attachment::attach(server).drop();
}
